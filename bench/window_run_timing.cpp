// Times a recovery run under the window against the same run with a silent
// front end, as tolvane-cli -q does it, and prints both and their ratio.
// Not a test: run it by hand on a large log, on any Qt platform.
//
//   window_run_timing SOURCE OUTPUT [ROUNDS]
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/qt/main_window.h"
#include "app/window_logic.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's dialogs, all answered at once.
class SilentDialogs final : public WindowDialogs {
public:
    bool ExecuteOpen(QWidget*, FileDialogSettings&) override { return false; }
    bool ExecuteSave(QWidget*, FileDialogSettings&) override { return false; }
    void ShowMessage(QWidget*, QMessageBox::Icon, const QString&, const QString& text) override { lastMessage = text; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    QString lastMessage;
};

class SilentFrontEnd final : public tolvane::run::RunFrontEnd {
public:
    void ShowErrorMessage(const std::string&) override {}
    void ShowCompletion(const std::string&) override {}
    void SetProgressMaximum(std::int64_t) override {}
    void ShowProgress() override {}
    void SetProgressPosition(std::int64_t) override {}
    void HideProgress() override {}
};

// Wall-clock and processor time of one run. The machine may be shared, so
// the processor time of this process is the steadier figure.
struct RunTime {
    double wall = 0;
    double cpu = 0;
};

template <typename Run>
RunTime Timed(Run run) {
    const Clock::time_point start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    run();
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

double Median(const std::vector<RunTime>& runs, double RunTime::*figure) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const RunTime& run : runs) values.push_back(run.*figure);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("usage: window_run_timing SOURCE OUTPUT [ROUNDS]\n", stderr);
        return 2;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    InitialiseApplication();

    auto dialogs = std::make_unique<SilentDialogs>();
    SilentDialogs* answers = dialogs.get();
    MainWindow window(std::move(dialogs));
    window.show();
    QApplication::processEvents();
    window.sourceEdit->setText(QString::fromLocal8Bit(argv[1]));
    window.outputEdit->setText(QString::fromLocal8Bit(argv[2]));

    const tolvane::run::RunRequest request =
        tolvane::app::MakeRunRequest({argv[1], argv[2]}, tolvane::platform::RegionalDecimalSymbol());
    std::vector<RunTime> windowed, silent;
    for (int round = 0; round < rounds; ++round) {  // alternating, so both see the same disk cache
        silent.push_back(Timed([&] {
            SilentFrontEnd frontEnd;
            tolvane::run::RecoveryRun(request, frontEnd);
        }));
        windowed.push_back(Timed([&] { window.OnRecovery(); }));
    }
    std::printf("%s\n", answers->lastMessage.toLocal8Bit().constData());
    std::printf("platform %s, %d rounds, medians\n", qPrintable(QGuiApplication::platformName()), rounds);
    for (auto figure : {&RunTime::wall, &RunTime::cpu}) {
        const double windowSeconds = Median(windowed, figure), silentSeconds = Median(silent, figure);
        std::printf("  %-4s window %.3f s, silent %.3f s, ratio %.3f\n", figure == &RunTime::wall ? "wall" : "cpu",
                    windowSeconds, silentSeconds, windowSeconds / silentSeconds);
    }
    return 0;
}
