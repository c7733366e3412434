// The game program's entry routine.
#include <cstdio>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/ui/windowed_app_context.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/program_usage.h"
#include "tb_app/stop_signals.h"

namespace tb {

int RunWindowedProgram(int argc, char** argv, const AppFactory& factory) {
  // Linux hands the arguments over as UTF-8 already.
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  std::vector<const char*> pointers;
  for (auto& a : arguments) pointers.push_back(a.c_str());
  if (AsksForUsage(arguments)) {
    std::fputs(ProgramUsage(rex::cvar::ListFlags(), rex::cvar::ListOldNames()).c_str(), stdout);
    return 0;
  }
  // The registry's warnings wait for the log's first line (the runtime's version).
  rex::cvar::HoldWarnings();
  std::vector<std::string> positional = rex::cvar::Init(int(pointers.size()), pointers.data());
  rex::cvar::ApplyEnvironment();
  rex::InitLoggingEarly();
  rex::SetMessageBoxTitle("Tamberlyn Q88");

  rex::ui::SDLWindowedAppContext app_context;
  if (!app_context.Initialize()) return 1;

  std::unique_ptr<rex::ui::WindowedApp> app = factory(app_context);
  rex::ui::StorePositionalOptions(*app, positional);
  int exit_code = 1;
  const bool started = app->OnInitialize();
  // A start that ended before its log began still shows them.
  rex::cvar::ReleaseWarnings();
  // The last settings register in the start-up, so an option still left is a
  // typo; a start that ended early has not registered them all, and the
  // settings file (which names them all after a save) waits for a full one.
  WarnUnknownOptions(started);
  if (started && Services().warn_key_clashes) Services().warn_key_clashes();
  if (started) exit_code = app_context.RunMainMessageLoop();
  app_context.ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  // Work queued during the shutdown (guest threads, the module thread) runs
  // while the app still exists; later requests are refused rather than run
  // on a deleted app.
  app_context.ExecutePendingFunctionsFromUIThread(true);
  app.reset();
  rex::FlushLogging();
  return exit_code;
}

int RunGameProgram(int argc, char** argv) {
  InstallStopSignals();
  return RunWindowedProgram(argc, argv, CreateTbApp);
}

}  // namespace tb
