#pragma once
// The pieces that the branch and staff selection pages share: the page
// background (the company's hero image under a dark shade, or a quiet grey
// gradient), the card that floats on it, the application icon tile and the
// count badge.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPainter;
class QScrollArea;

namespace vpos {

class SelectionBackground : public QWidget {
    Q_OBJECT
public:
    explicit SelectionBackground(QWidget* parent = nullptr);

    // Loads the image when the address changes; none or "" means no image.
    void setHeroImageUrl(const std::optional<QString>& url);
    bool hasHeroImage() const { return !m_url.isEmpty(); }
    bool heroImageLoaded() const { return !m_image.isNull(); }
    // A plain page in the theme's colour (loading and failure of the sign-in).
    void setPlain(bool plain);

    // The painted background blurred, for the card over the hero image
    // (null without an image).
    const QPixmap& blurred() const;

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QCoro::Task<> load(QString url);
    QPixmap render(QSize size) const;

    QString m_url;
    QImage m_image;
    bool m_plain = false;
    mutable QPixmap m_blurred;
    int m_loadGeneration = 0;
};

// The card on the background: translucent and blurring what lies behind it
// over the hero image, nearly opaque over the gradient.
class SelectionCard : public QWidget {
    Q_OBJECT
public:
    SelectionCard(SelectionBackground* background, int radius, QWidget* parent = nullptr);
    void setOpaque(bool opaque) { m_opaque = opaque; update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<SelectionBackground> m_background;
    int m_radius;
    bool m_opaque = false;
};

// The application icon on a rounded tile; nothing at all when the icon is missing.
QWidget* makeAppIconTile(int size, bool dark);
// A pill with an icon and a number.
QWidget* makeCountBadge(const QString& icon, int count, bool dark);
// The card centred on the page, at most `maxWidth` wide, inside a scroll view
// with a 24 px margin.
QScrollArea* centredInScrollView(QWidget* card, int maxWidth);

// One line of text, cut with an ellipsis to the width it gets.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, int pixelSize, QFont::Weight weight, QColor color, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QColor m_color;
};

// A label in a pixel size and weight.
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color);

// `text` broken into at most `maxLines` lines of `width`, the last one cut
// with an ellipsis when the text is longer.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// Text colours on the card.
QColor primaryTextColor(bool dark);
QColor secondaryTextColor(bool dark);

// The rounded face of a branch or staff tile with its outline; in the light
// theme a hovered or pressed tile takes the given tints.
void paintTileFace(QPainter& p, const QAbstractButton& tile, bool dark, const QColor& lightHover,
                   const QColor& lightPressed);

// One sign-in step of a selection page at a time: unless `busy`, runs `step`,
// then goes to `route` unless the page went away meanwhile. `busy` belongs to
// the page; `step` keeps what it needs alive until it is done.
QCoro::Task<> runStepThenGo(QWidget* page, bool& busy, std::function<QCoro::Task<>()> step, QString route);

}  // namespace vpos
