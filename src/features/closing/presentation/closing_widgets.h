#pragma once
// The pieces the closing pages share: cards, headings, a figure as value
// over label, small coloured pills, round icon badges and the failure face
// of a list. Colours come from the theme's roles; the one accent the roles
// lack (the special bookings' purple) is a mid shade that reads on light
// and dark cards alike.
#include "core/utils/log.h"
#include "shared/theme/theme.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPainter;

namespace vpos {

class AsyncView;
class MaterialButton;

namespace closing_ui {

enum class Accent { green, blue, orange, purple, red, grey };
QColor accentColor(Accent accent);

QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal);
QLabel* textLabel(const QString& text, int px, QFont::Weight weight, ColorRole role, const char* objectName);
// A grey heading over a card ("BISHERIGE ABSCHLÜSSE" style, small and spaced).
QLabel* sectionHeading(const QString& text, const char* objectName);

// A rounded card; tinted with an accent when one is given.
class CardPanel : public QWidget {
public:
    explicit CardPanel(QWidget* parent = nullptr);
    void setAccent(std::optional<Accent> accent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<Accent> m_accent;
};

// A value over a small grey label; the value in the accent, or in the text
// colour without one.
class FigureTile : public QWidget {
public:
    FigureTile(const QString& label, std::optional<Accent> accent, const char* objectName, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

// A pill with a short text in an accent colour; returns its width.
int paintPill(QPainter& p, const QRect& area, Qt::Alignment align, const QString& text, const QColor& accent,
              const QFont& base);
// A round badge: the accent at 15 % with an icon (or a letter) in the accent.
void paintBadge(QPainter& p, const QRect& circle, const QColor& accent, const QString& icon, const QString& letter,
                const QFont& base);

// What a list shows when it cannot be loaded: a red icon, "Fehler: " and the
// German text of the failure, and "Erneut versuchen" when asked for.
class ErrorFace : public QWidget {
public:
    ErrorFace(const char* objectName, bool withRetry, QWidget* parent = nullptr);
    void setError(const std::exception_ptr& error);
    QString message() const;
    MaterialButton* retryButton() const { return m_retry; }

private:
    QLabel* m_message;
    MaterialButton* m_retry = nullptr;
};

// `column` in the middle of a new widget, at most `maxWidth` wide.
QWidget* centred(QWidget* column, int maxWidth, const QMargins& margins);

// The item a reused card shows now: the one at the card's place in the
// list; none when the list is shorter.
template <class Card, class Item>
const Item* itemOf(const std::vector<Card*>& cards, const std::vector<Item>& items, const Card* card)
{
    for (size_t i = 0; i < cards.size() && i < items.size(); ++i)
        if (cards[i] == card)
            return &items[i];
    return nullptr;
}

// A closing page's body: the header card, the heading "Bisherige Abschlüsse"
// and the history filling the rest, in a column of at most 820 pixels.
QWidget* closingPage(QWidget* header, QWidget* history, const char* headingName);

// The async view of a list or report whose failure shows an ErrorFace
// (named `errorName`; with "Erneut versuchen" when `retry` is given). The
// failure's technical text goes to `log`.
AsyncView* failableView(QWidget* content, const char* errorName, std::function<void()> retry, const LogCategory& log);

// Back from a closing page: the page below, or the branch's table map.
void leavePage(QWidget* page, const QString& branchId);

}  // namespace closing_ui
}  // namespace vpos
