// The run-time library's double-precision sine, cosine, tangent, floor and
// ceiling. Callers that work in single precision round the result themselves.
#include <cmath>

#include "consolelib/crt.h"

namespace tb::crt {

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtSin) { ctx.f1.f64 = crt::Sin(ctx.f1.f64); }
TB_GUEST_FUNCTION(CrtCos) { ctx.f1.f64 = crt::Cos(ctx.f1.f64); }
TB_GUEST_FUNCTION(CrtTan) { ctx.f1.f64 = crt::Tan(ctx.f1.f64); }
TB_GUEST_FUNCTION(CrtFloor) { ctx.f1.f64 = crt::Floor(ctx.f1.f64); }
TB_GUEST_FUNCTION(CrtCeil) { ctx.f1.f64 = crt::Ceil(ctx.f1.f64); }
