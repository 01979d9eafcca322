// The outlined text field's error text: a long one wraps onto further lines
// and the field grows for them in its layout, so that nothing of the text is
// cut off and nothing below the field is painted over.
#include "shared/theme/theme.h"
#include "shared/widgets/material_text_field.h"

#include "test_main.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace vpos;

namespace {

// The bands of rows of `image` below `fromY` that hold a pixel close to
// `colour`: one per line of text painted in it.
int textLinesIn(const QImage& image, int fromY, QColor colour)
{
    int lines = 0;
    bool inLine = false;
    for (int y = fromY; y < image.height(); ++y) {
        bool found = false;
        for (int x = 0; x < image.width() && !found; ++x) {
            const QColor c = image.pixelColor(x, y);
            found = std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40;
        }
        if (found && !inLine)
            ++lines;
        inLine = found;
    }
    return lines;
}

}  // namespace

class TextFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anErrorWrapsAndTheFieldMakesRoomForIt_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("short") << QStringLiteral("Server nicht erreichbar") << 1;
        QTest::newRow("long") << QStringLiteral("Verbindungsfehler: Der Server ist unter dieser Adresse nicht erreichbar.")
                              << 2;
    }
    void anErrorWrapsAndTheFieldMakesRoomForIt()
    {
        QFETCH(QString, error);
        QFETCH(int, lines);

        QWidget page;
        page.setStyleSheet(QStringLiteral("background: white;"));
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* field = new MaterialTextField(&page);
        field->setText(QStringLiteral("http://127.0.0.1:8787"));
        auto* below = new QLabel(QStringLiteral("Hinweis"), &page);
        layout->addWidget(field);
        layout->addWidget(below);
        layout->addStretch();
        page.resize(320, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        const int plainHeight = field->height();
        field->setErrorText(error);
        QTRY_VERIFY(lines == 0 || field->height() > plainHeight);

        // Every line of the error shows, within the field, above what follows.
        const int boxBottom = 8 + 56;
        const QImage painted = field->grab().toImage();
        QCOMPARE(textLinesIn(painted, boxBottom + 1, theme::color(ColorRole::Danger)), lines);
        QVERIFY(below->geometry().top() >= field->geometry().bottom());

        // Clearing it gives the room back.
        field->setErrorText(QString());
        QTRY_COMPARE(field->height(), plainHeight);
    }
};

VPOS_TEST_MAIN(TextFieldTest)
#include "test_text_field.moc"
