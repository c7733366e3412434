#include "tb_app/app_services.h"

namespace tb {
AppServices& Services() {
  static AppServices* services = new AppServices;  // filled during static start-up
  return *services;
}
}  // namespace tb
