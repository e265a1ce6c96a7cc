// tolvane: the program start. One window, Form1, and the event loop.
#include <QApplication>

#include "app/qt/unit1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    InitialiseApplication();

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
