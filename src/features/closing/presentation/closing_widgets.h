#pragma once
// The pieces the closing pages share: cards, headings, a figure as value
// over label, small coloured pills, round icon badges and the failure face
// of a list. Colours come from the theme's roles; the one accent the roles
// lack (the special bookings' purple) is a mid shade that reads on light
// and dark cards alike.
#include "shared/theme/theme.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QLabel;
class QPainter;

namespace vpos {

class MaterialButton;

namespace closing_ui {

enum class Accent { green, blue, orange, purple, red, grey };
QColor accentColor(Accent accent);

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

}  // namespace closing_ui
}  // namespace vpos
