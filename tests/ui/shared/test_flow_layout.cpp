// The flow of chips: rows by the width there is, in order, nothing past the
// edge or over another, rows that end flush when filled, hidden widgets left
// out, and a box that grows by its rows.
#include "shared/widgets/flow_layout.h"

#include "test_main.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace vpos;

namespace {

// A chip of a given natural width, 48 pixels high.
class Chip : public QWidget {
public:
    explicit Chip(int width, QWidget* parent) : QWidget(parent), m_width(width)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_width, 48}; }

private:
    int m_width;
};

struct Flow {
    QWidget box;
    FlowLayout* layout = new FlowLayout(&box);
    std::vector<Chip*> chips;

    Flow(const QList<int>& widths, bool fill)
    {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->setFillRows(fill);
        for (int w : widths) {
            chips.push_back(new Chip(w, &box));
            layout->addWidget(chips.back());
        }
    }
    // Lays the box out at `width`, as tall as the layout asks.
    void at(int width)
    {
        box.resize(width, layout->heightForWidth(width));
        layout->activate();
        layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    }
    // The number of chips in each row, top to bottom.
    QList<int> rows() const
    {
        QList<int> out;
        int y = -1;
        for (const Chip* c : chips) {
            if (c->isHidden())
                continue;
            if (c->y() != y) {
                out << 0;
                y = c->y();
            }
            ++out.back();
        }
        return out;
    }
};

}  // namespace

class FlowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsByTheWidth_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("rows");
        const QList<int> nine{110, 100, 150, 120, 180, 100, 130, 140, 125};
        QTest::newRow("360") << nine << 360 << QList<int>{2, 2, 2, 2, 1};
        QTest::newRow("600") << nine << 600 << QList<int>{4, 4, 1};
        QTest::newRow("800") << nine << 800 << QList<int>{5, 4};
        QTest::newRow("all in one row") << QList<int>{100, 100} << 800 << QList<int>{2};
        QTest::newRow("a chip wider than the box") << QList<int>{100, 500, 100} << 300 << QList<int>{1, 1, 1};
    }
    void rowsByTheWidth()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, width);
        QFETCH(QList<int>, rows);
        for (const bool fill : {false, true}) {
            Flow flow(widths, fill);
            flow.at(width);
            QCOMPARE(flow.rows(), rows);
            int bottom = 0;
            for (size_t i = 0; i < flow.chips.size(); ++i) {
                const QRect r = flow.chips[i]->geometry();
                QVERIFY2(r.left() >= 0 && r.right() < width, qPrintable(QStringLiteral("chip %1 past the edge").arg(i)));
                QCOMPARE(r.height(), 48);
                // As wide as it asks where the box allows, wider only to fill its row.
                QVERIFY(r.width() >= std::min(widths[int(i)], width));
                QVERIFY(fill || r.width() == std::min(widths[int(i)], width));
                for (size_t j = i + 1; j < flow.chips.size(); ++j)
                    QVERIFY2(!r.intersects(flow.chips[j]->geometry()), qPrintable(QStringLiteral("chips %1 and %2 overlap").arg(i).arg(j)));
                bottom = std::max(bottom, r.bottom() + 1);
            }
            QCOMPARE(flow.layout->heightForWidth(width), bottom);
            QCOMPARE(bottom, int(rows.size()) * 48 + (int(rows.size()) - 1) * 10);
        }
    }

    // Filled rows end at the right edge; the spare pixels go round the chips.
    void filledRowsEndFlush()
    {
        Flow flow({110, 100, 130, 120, 100}, true);
        flow.at(361);
        QCOMPARE(flow.rows(), (QList<int>{3, 2}));
        QCOMPARE(flow.chips[2]->geometry().right(), 360);
        QCOMPARE(flow.chips[4]->geometry().right(), 360);
        QCOMPARE(flow.chips[0]->width(), 111);  // one spare pixel
        QCOMPARE(flow.chips[1]->width(), 100);
        QCOMPARE(flow.chips[3]->width(), 120 + 66);  // 131 spare pixels shared
        QCOMPARE(flow.chips[4]->width(), 100 + 65);
    }

    void hiddenWidgetsTakeNoPlace()
    {
        Flow flow({200, 200, 200}, false);
        flow.chips[1]->hide();
        flow.at(420);
        QCOMPARE(flow.rows(), (QList<int>{2}));
        QCOMPARE(flow.chips[2]->x(), 210);
    }

    // In a column the box takes the height of its rows and gives it back.
    void theBoxGrowsByItsRows()
    {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* box = new QWidget;
        auto* flow = new FlowLayout(box);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(10);
        for (int i = 0; i < 6; ++i)
            flow->addWidget(new Chip(150, box));
        column->addWidget(box);
        column->addStretch();
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(box->height(), 48 + 10 + 48);  // 4 + 2
        page.resize(340, 600);
        QTRY_COMPARE(box->height(), 3 * 48 + 2 * 10);  // 2 + 2 + 2
    }
};

VPOS_TEST_MAIN(FlowLayoutTest)
#include "test_flow_layout.moc"
