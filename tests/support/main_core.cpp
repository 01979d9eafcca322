// main() of the core test executables: a GUI application on the offscreen
// platform (images and fonts), no widgets.
#include "test_main.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vpos::test::runRegisteredTests(argc, argv);
}
