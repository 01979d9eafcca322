#pragma once
// The table map's header bar: the staff chip that opens the drawer, the
// serving member's name, the company logo, "Direktverkauf", the view-mode
// switch and the occupancy counter of the current section; below them, while
// the server has not renewed the map for a while, a note that says how old
// it is. Built once; the screen sets what it shows.
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace vpos {

class MaterialButton;

class MapHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit MapHeaderBar(QWidget* parent = nullptr);

    // Initials in the chip ("U" without a member, "..." while loading, "?" on
    // failure) and the name beside it ("User", "Laden...", "Fehler").
    void setStaff(const QString& initials, const QString& fullName);
    // The logo: nothing, the image, or the placeholder of an image that failed.
    void hideLogo();
    void setLogo(const QImage& image);
    void setLogoPlaceholder();
    void setDirectSaleVisible(bool visible);
    void setViewMode(const QString& mode);
    void setCounter(int occupied, int total);
    // The note on an old map under the bar's row; empty hides it.
    void setStaleNote(const QString& note);
    QString staleNote() const;
    // Shows and hides the parts the window's width allows.
    void setWindowWidth(int width);

    QString counterText() const;

Q_SIGNALS:
    void staffChipTapped();
    void directSaleTapped();
    void viewModeTapped(const QString& mode);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class StaffChip;
    class NameBlock;
    class ViewModeButton;
    class Counter;
    class StaleNote;
    void refreshLogo();

    StaffChip* m_chip = nullptr;
    NameBlock* m_name = nullptr;
    QLabel* m_logo = nullptr;
    MaterialButton* m_directSale = nullptr;
    QWidget* m_directSaleHost = nullptr;
    QWidget* m_switchHost = nullptr;
    QWidget* m_switch = nullptr;
    ViewModeButton* m_grid = nullptr;
    ViewModeButton* m_plan = nullptr;
    ViewModeButton* m_open = nullptr;
    Counter* m_counter = nullptr;
    StaleNote* m_staleNote = nullptr;

    enum class LogoState { Hidden, Image, Placeholder };
    LogoState m_logoState = LogoState::Hidden;
    QImage m_logoImage;
    bool m_logoAllowed = true;
};

}  // namespace vpos
