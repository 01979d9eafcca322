// main() of the UI test executables, set up as Qt Test sets up a widget test.
#include "test_main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    return vpos::test::runRegisteredTests(argc, argv);
}
