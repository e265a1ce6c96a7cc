// tolvane: the program start. One window and the event loop; a log named on
// the command line (`tolvane LOG.isd`, as a file manager's "Open with" does)
// starts as the source, with the output name derived from it.
#include <QApplication>

#include "app/qt/main_window.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    tolvane::platform::ReportFileSizeLimitAsError();
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    InitialiseApplication();

    MainWindow window;
    window.SetNames(tolvane::app::FromCommandLine(tolvane::platform::CommandLineArguments(argc, argv)));
    window.show();
    return QApplication::exec();
}
