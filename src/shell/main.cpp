// harbor-lane: the game runtime. Starts the modules, creates the launcher,
// which runs the game, and stops the modules in reverse order. SIGTERM and
// SIGINT end it through that same path (see PlatformStopSignalsCatch).
#include <cstdio>
#include <cstring>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"
#include "shell/UntMain.h"

namespace {

// Adjacent literals join into one text, printed as it stands by fputs. The exit statuses at its
// end have to stay in step with the return statements of main.
const char* const kUsage =
    "Usage: harbor-lane [switches]\n"
    "Plays the game held in the game folder.\n"
    "\n"
    "  -game <folder>    the game folder (see below)\n"
    "  -userdatainapp    keep results.log, settings.ini and saved games in the game folder\n"
    "  -quiet            show no message boxes: information is logged, questions answer yes\n"
    "  -startinfo        write the log header at start\n"
    "  -ver              list the modules' versions in the log\n"
    "  -trace            write trace lines to the log\n"
    "  -logLow           log every file read from disk\n"
    "  -flush, -finish   call glFlush / glFinish after each frame\n"
    "  -nocompile        draw models without display lists\n"
    "  -reload           load a room's or menu page's compiled script again when its\n"
    "                    file in the game folder is rewritten (for authors)\n"
    "  --help            show this text\n"
    "  --version         show the program's version\n"
    "\n"
    "The game folder is, in this order: the folder given with -game, else\n"
    "$HARBOR_LANE_GAME, else the program's folder when it holds game data, else\n"
    "../share/harbor-lane/demo-game beside the program (the installed demo game).\n"
    "\n"
    "The log (results.log) and the settings (settings.ini) are kept in\n"
    "$XDG_DATA_HOME/<company>/<product>/ (or ~/.local/share/...).\n"
    "\n"
    "SIGTERM and SIGINT (Ctrl+C) end the program at once in every state, also\n"
    "while a message box is shown: the settings are written as on quitting,\n"
    "saved games are left as they are, and no question is asked.\n"
    "\n"
    "Exit status: 0 after the player quits, 1 when the game could not start or\n"
    "ended with a fatal error, 128 + the signal's number after a signal\n"
    "(143 for SIGTERM, 130 for SIGINT).\n";

}  // namespace

int main(int argc, char** argv) {
  // The scan covers the whole argument list before anything is started, so these two switches work
  // in any position, the first one found wins, and returning here leaves nothing to stop.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("harbor-lane %s (%s)\n", HL_VERSION, UtilVersionString("ProductName").c_str());
      return 0;
    }
  }
  // Comes ahead of the start steps, so that a signal arriving while the modules are starting is
  // caught as well.
  PlatformStopSignalsCatch();
  UtilSetCommandLine(argc, argv);
  // The result is only kept here; it is reported after ModulesStart, and a failure does not end
  // the program at this point.
  const bool platformStarted = PlatformStart();
  ModulesStart();
  // Without SDL (a broken install) the start fails further on; the log says why.
  if (!platformStarted) LogError("PlatformStart - " + PlatformLastErrorText());
  // Returns once the game is over, with the exit status to use when no signal came.
  int status = MainFormCreate();
  ModulesStop();
  PlatformStop();
  // A caught signal takes precedence over the game's own status: SIGTERM is 15, giving 143, and
  // SIGINT is 2, giving 130. Zero means that none arrived.
  if (int signal = PlatformStopSignal()) return 128 + signal;
  return status;
}
