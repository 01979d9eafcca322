#pragma once
// The pieces that the branch and staff selection pages share: the page
// background (the company's hero image under a dark shade, or a quiet grey
// gradient) with its faces, the sign-in face, the card that floats on it with
// its header and its sign-out button, the application icon tile, the count
// badge and the tile face.
#include "shared/screen/screen_task.h"
#include "shared/theme/theme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPainter;
class QStackedLayout;

namespace vpos {

class LoadingIndicator;
class MaterialButton;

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
    bool isPlain() const { return m_plain; }

    // The painted background blurred, for the card over the hero image
    // (null without an image).
    const QPixmap& blurred() const;

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    ScreenTask load(QString url);
    QPixmap render(QSize size) const;

    QString m_url;
    QImage m_image;
    bool m_plain = false;
    mutable QPixmap m_blurred;
    int m_loadGeneration = 0;
};

// The card on the background: translucent and blurring what lies behind it
// over the hero image, nearly opaque over the gradient.
class ShadowUnder;

class SelectionCard : public QWidget {
    Q_OBJECT
public:
    SelectionCard(SelectionBackground* background, int radius, QWidget* parent = nullptr);
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void castShadow();

    QPointer<SelectionBackground> m_background;
    QPointer<ShadowUnder> m_shadow;
    int m_radius;
    bool m_opaque = false;
};

// The application icon on a rounded tile; nothing at all when the icon is missing.
class AppIconTile : public QWidget {
    Q_OBJECT
public:
    explicit AppIconTile(int size, QWidget* parent = nullptr);
    void setTileSize(int size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_icon;
};

// A pill with an icon and a number; its accessible name is the number.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(QString icon, QWidget* parent = nullptr);
    void setCount(int count);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QString m_text;
};

// One line of text, cut with an ellipsis to the width it gets.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, int pixelSize, QFont::Weight weight, ColorRole role, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setPixelSize(int pixelSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    ColorRole m_role;
};

// A label in a pixel size, weight and text colour of the theme.
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, ColorRole role);

// `text` broken into at most `maxLines` lines of `width`, the last one cut
// with an ellipsis when the text is longer.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// A selection page: the background fills the screen and holds the page's
// faces (the sign-in face, the card) one above the other.
struct SelectionPage {
    SelectionBackground* background = nullptr;
    QStackedLayout* faces = nullptr;
};
SelectionPage makeSelectionPage(QWidget* screen);

// The face over the plain background while the sign-in loads (a spinner)
// or after it failed ("Fehler: " and the failure in German).
struct SignInFace {
    QWidget* widget = nullptr;
    LoadingIndicator* spinner = nullptr;
    QLabel* message = nullptr;
};
SignInFace makeSignInFace(const char* spinnerName, const char* messageName);
void renderSignInFace(const SignInFace& face, bool failed, const std::exception_ptr& error);

// The card's header: the application icon, the title over the question, and
// a badge counting what the card lists.
struct SelectionHeader {
    QHBoxLayout* layout = nullptr;
    AppIconTile* icon = nullptr;
    CountBadge* count = nullptr;
};
SelectionHeader makeSelectionHeader(ElidedLabel* title, QWidget* question, const QString& countIcon);

// "Abmelden", outlined, as wide as the card.
MaterialButton* makeLogoutButton();

// The rounded face of a branch or staff tile with its outline; a hovered or
// pressed tile takes a tint of `accent`.
void paintTileFace(QPainter& p, const QAbstractButton& tile, const QColor& accent);

}  // namespace vpos
