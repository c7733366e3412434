/*
 * Turns HLSL text into validated SPIR-V bytes and wraps that in the reference-counted compiler
 * interface. HlslCreateInstance hands out a Compiler, whose Compile checks its pointers, copies
 * the arguments and calls CompileHlsl. That function reads the arguments into a Request, then
 * parses, links, generates and validates, stopping at the first step that fails with the reason in
 * the error text. The compiler object keeps no state between compiles; the one thing shared is
 * glslang's process-wide setup, which must run before the first shader is made.
 */
#include "dxc_api/library/hlsl_compiler.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.h>

#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "dxc_api/dxc_objects.h"

namespace tb::dxc {
namespace {

// What the argument list asks for.
struct Request {
  EShLanguage stage = EShLangVertex;
  std::string entry = "main";
  bool spirv = false;
  bool invert_y = false;
  glslang::EShTargetClientVersion client = glslang::EShTargetVulkan_1_2;
};

// Used for messages and the entry name; a character from 0x80 up becomes '?', so a non-ASCII entry
// name will not match the source.
std::string narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// Only the two letters before the underscore count, so "ps_5_0" and "ps_6_6" both give the
// fragment stage. Other kinds, such as "gs_6_0", give nullopt.
std::optional<EShLanguage> stage_of(std::wstring_view profile) {
  // "vs_6_0" and the like: the stage and a shader model, which glslang's
  // front end does not distinguish.
  if (profile.size() < 4 || profile[2] != L'_') return std::nullopt;
  const std::wstring_view kind = profile.substr(0, 2);
  if (kind == L"vs") return EShLangVertex;
  if (kind == L"ps") return EShLangFragment;
  if (kind == L"cs") return EShLangCompute;
  return std::nullopt;
}

// Options the program passes that change nothing here: the language
// version, resource binding and warning switches and the stripping of debug
// and reflection data (glslang writes neither unless asked).
bool ignored(std::wstring_view a) {
  return a == L"-all-resources-bound" || a == L"-Wno-ignored-attributes" || a == L"-Qstrip_debug" ||
         a == L"-Qstrip_reflect" || a == L"-fvk-use-dx-layout";
}

// Reads the list from left to right, so a repeated option overrides the earlier one. Returns false
// at the first argument it does not know, with `errors` set.
bool parse_arguments(const std::vector<std::wstring>& arguments, Request& request, std::string& errors) {
  bool have_profile = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring_view a = arguments[i];
    // Guards the ++i below. An option that needs a value but comes last matches no branch and is
    // reported as an unknown argument.
    const bool has_value = i + 1 < arguments.size();
    if (a == L"-T" && has_value) {
      auto stage = stage_of(arguments[++i]);
      if (!stage) {
        errors = "error: unknown target profile '" + narrow(arguments[i]) + "'";
        return false;
      }
      request.stage = *stage;
      have_profile = true;
    } else if (a == L"-E" && has_value) {
      request.entry = narrow(arguments[++i]);
    } else if (a == L"-HV" && has_value) {
      ++i;
    } else if (a == L"-spirv") {
      request.spirv = true;
    } else if (a == L"-fvk-invert-y") {
      request.invert_y = true;
    } else if (a.starts_with(L"-fspv-target-env=")) {
      // 17 is the length of "-fspv-target-env=", which leaves just the environment name.
      const std::wstring_view env = a.substr(17);
      if (env == L"vulkan1.0") request.client = glslang::EShTargetVulkan_1_0;
      else if (env == L"vulkan1.1") request.client = glslang::EShTargetVulkan_1_1;
      else if (env == L"vulkan1.2") request.client = glslang::EShTargetVulkan_1_2;
      else if (env == L"vulkan1.3") request.client = glslang::EShTargetVulkan_1_3;
      else {
        errors = "error: unknown SPIR-V target environment '" + narrow(env) + "'";
        return false;
      }
    } else if (!ignored(a)) {
      errors = "error: unknown argument '" + narrow(a) + "'";
      return false;
    }
  }
  // Without this check a missing profile would silently compile as a vertex shader, the default in
  // Request.
  if (!have_profile) {
    errors = "error: no target profile (-T) given";
    return false;
  }
  if (!request.spirv) {
    errors = "error: this compiler produces SPIR-V only; DXIL output (a compile without -spirv) is not available";
    return false;
  }
  return true;
}

// Must follow the same choice of client as the compile, since the validator's rules differ between
// Vulkan versions. Vulkan 1.2, the default in Request, is covered by the default case.
spv_target_env validator_env(glslang::EShTargetClientVersion client) {
  switch (client) {
    case glslang::EShTargetVulkan_1_0: return SPV_ENV_VULKAN_1_0;
    case glslang::EShTargetVulkan_1_1: return SPV_ENV_VULKAN_1_1;
    case glslang::EShTargetVulkan_1_3: return SPV_ENV_VULKAN_1_3;
    default: return SPV_ENV_VULKAN_1_2;
  }
}

// Leaves `errors` alone on success. On failure the diagnostic's text is copied into it before the
// diagnostic is destroyed, because the library owns that text.
bool validates(const std::vector<uint32_t>& words, spv_target_env env, std::string& errors) {
  spv_context context = spvContextCreate(env);
  spv_diagnostic diagnostic = nullptr;
  spv_const_binary_t binary{words.data(), words.size()};
  const spv_result_t result = spvValidate(context, &binary, &diagnostic);
  if (result != SPV_SUCCESS)
    errors = std::string("error: the generated SPIR-V does not validate: ") +
             (diagnostic && diagnostic->error ? diagnostic->error : "");
  if (diagnostic) spvDiagnosticDestroy(diagnostic);
  spvContextDestroy(context);
  return result == SPV_SUCCESS;
}

// Threads that make their first compile together wait here until one of them has finished the
// setup.
void initialise_once() {
  static std::once_flag once;
  // Never finalised: the library stays loaded for the process.
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

class Compiler final : public RefCounted<IDxcCompiler3> {
 public:
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    return Answer(iid == kIidUnknown || iid == kIidCompiler3, out);
  }

  // A shader that does not compile is not a failed call: the return value can be kOk while the
  // result's GetStatus gives kFail and its error output holds the messages. The return value
  // itself reports bad pointers, lack of memory or an unsupported iid.
  HRESULT Compile(const DxcBuffer* source, const wchar_t** arguments, uint32_t argument_count,
                  IDxcIncludeHandler*, const Guid& iid, void** result) override {
    if (!result) return kFail;
    *result = nullptr;
    // A null source pointer is accepted only with size 0, which compiles as empty text.
    if (!source || (!source->ptr && source->size) || (argument_count && !arguments)) return kFail;
    std::vector<std::wstring> list;
    for (uint32_t i = 0; i < argument_count; ++i) list.emplace_back(arguments[i] ? arguments[i] : L"");
    std::vector<uint8_t> object;
    std::string errors;
    const bool ok =
        CompileHlsl(std::string_view(static_cast<const char*>(source->ptr), source->size), list, object, errors);
    IDxcResult* made = NewResult(ok ? kOk : kFail, ok ? std::move(object) : std::vector<uint8_t>(), errors);
    if (!made) return kOutOfMemory;
    const HRESULT hr = made->QueryInterface(iid, result);
    made->Release();
    return hr;
  }
  HRESULT Disassemble(const DxcBuffer*, const Guid&, void**) override { return kFail; }
};

}  // namespace

bool CompileHlsl(std::string_view source, const std::vector<std::wstring>& arguments, std::vector<uint8_t>& spirv,
                 std::string& errors) {
  Request request;
  if (!parse_arguments(arguments, request, errors)) return false;
  initialise_once();

  glslang::TShader shader(request.stage);
  // An empty view may carry a null pointer, so glslang gets a real empty string instead. It keeps
  // the addresses of `text` and `length` rather than copying the source, so both must live until
  // parse has run.
  const char* text = source.empty() ? "" : source.data();
  const int length = int(source.size());
  shader.setStringsWithLengths(&text, &length, 1);
  shader.setEntryPoint(request.entry.c_str());
  shader.setSourceEntryPoint(request.entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, request.stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, request.client);
  // SPIR-V 1.3: the front end marks byte-address and structured buffers in
  // the form later versions refuse. Vulkan 1.0 takes SPIR-V 1.0 alone.
  shader.setEnvTarget(glslang::EShTargetSpv, request.client == glslang::EShTargetVulkan_1_0
                                                 ? glslang::EShTargetSpv_1_0
                                                 : glslang::EShTargetSpv_1_3);
  // The text tells its SPIR-V declarations apart by this symbol.
  shader.setPreamble("#define __spirv__ 1\n");
  shader.setInvertY(request.invert_y);
  const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    errors = shader.getInfoLog();
    return false;
  }
  // Declared after the shader so that it is destroyed first; the program refers to the shader it
  // was given.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    errors = program.getInfoLog();
    return false;
  }
  std::string warnings = shader.getInfoLog();
  // A missing entry point is only a warning to glslang's linker.
  glslang::TIntermediate* intermediate = program.getIntermediate(request.stage);
  if (!intermediate || intermediate->getNumEntryPoints() == 0) {
    errors = "error: entry point '" + request.entry + "' not found";
    return false;
  }

  std::vector<uint32_t> words;
  spv::SpvBuildLogger logger;
  glslang::SpvOptions options;
  // Legalisation: the front end passes textures through locals and
  // parameters, which Vulkan's SPIR-V allows only once they are folded away.
  options.disableOptimizer = false;
  // Validation is left to validates() below, so that a failure becomes an error text and a false
  // return.
  options.validate = false;
  glslang::GlslangToSpv(*intermediate, words, &logger, &options);
  if (words.empty()) {
    errors = "error: no SPIR-V was generated\n" + logger.getAllMessages();
    return false;
  }
  if (!validates(words, validator_env(request.client), errors)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  // A SPIR-V word is 4 bytes, so the five-word module header alone gives 20 bytes, in the
  // machine's own byte order.
  spirv.assign(bytes, bytes + words.size() * 4);
  // From here on a non-empty `errors` does not mean failure; callers must go by the return value.
  errors = std::move(warnings);
  return true;
}

HRESULT HlslCreateInstance(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return kFail;
  *out = nullptr;
  if (!(clsid == kClsidCompiler)) return kFail;
  auto* compiler = new (std::nothrow) Compiler();
  if (!compiler) return kOutOfMemory;
  const HRESULT hr = compiler->QueryInterface(iid, out);
  // Drops the creation reference. After a matching query the caller holds the only one left;
  // otherwise the compiler is deleted here.
  compiler->Release();
  return hr;
}

}  // namespace tb::dxc
