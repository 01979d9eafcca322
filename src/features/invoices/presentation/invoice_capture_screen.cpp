/*
 * Collects invoice pages, shows them as tiles and takes them through upload and recognition to the
 * review screen. Pictures from the camera or the gallery enter through addPage into m_pages;
 * render then brings the tiles, buttons and status text in line with that list and with isBusy.
 * startScan hands copies of the pages to uploadRun, which reports back through uploaded or
 * uploadFailed. After uploaded, awaitRecognition polls the service and either opens the review or
 * gives the controls back. State changes therefore have to be followed by render, since the
 * widgets do not watch the members themselves.
 */
#include "features/invoices/presentation/invoice_capture_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/providers/app_runs_provider.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/invoices/services/invoice_service.h"
#include "shared/platform/system_image_picker.h"
#include "shared/routing/app_router.h"
#include "shared/screen/reused_tiles.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"
#include "core/utils/image_bytes.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;

namespace {

constexpr LogCategory lcCapture("InvoiceCaptureScreen");
// Handed to the picker for photos and gallery pictures alike, so both sources follow the same
// limits.
constexpr ImageLimits kPageLimits{.maxSide = 3000, .jpegQuality = 90};
// Thumbnails are decoded at most this large (longer side).
constexpr int kThumbnailSide = 720;
// Used in both directions: a tile 350 wide is 500 high, and a height limit of 468 allows a width
// of 327.
constexpr double kTileRatio = 0.7;  // width to height: upright pages
constexpr int kGridGap = 16;

// The page's picture, decoded once at a size that suits a tile.
std::shared_ptr<const QImage> decodeThumbnail(const QByteArray& bytes)
{
    // QBuffer wants a non-const array. The copy shares its data with `bytes` and has to live as
    // long as the reader uses the buffer.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    useOnlyReaderFor(reader, imageFormatOf(bytes));
    reader.setAutoTransform(true);
    // This size is the one before the automatic rotation. Because the box below is square, the
    // limit holds for either orientation: 3000 x 2000 is decoded at 720 x 480. If the size cannot
    // be told in advance, the picture is read unscaled.
    const QSize size = reader.size();
    if (size.isValid() && qMax(size.width(), size.height()) > kThumbnailSide)
        reader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
    // A failed read gives a null image, not a null pointer; the tile then paints an icon and the
    // file name instead.
    return std::make_shared<const QImage>(reader.read());
}

// The upload: runs to its end when the screen goes. Its result reaches the
// screen while it is shown, else the window.
QCoro::Task<> uploadRun(std::shared_ptr<InvoiceService> service, QString branchId, std::vector<UploadPage> pages,
                        QString uploadedBy, ScreenLink<InvoiceCaptureScreen> screen)
{
    // Counted now, because the vector is moved into the upload call and can no longer be asked for
    // its size when the log line is written.
    const int count = int(pages.size());
    QString invoiceId;
    try {
        invoiceId = co_await service->uploadInvoice(branchId, std::move(pages), uploadedBy);
    } catch (const std::exception&) {
        // Kept as a pointer so that the same error can go to the log, to the screen and to the
        // window notice.
        const std::exception_ptr error = std::current_exception();
        lcCapture(QStringLiteral("❌ Upload failed: ") + errorText(error));
        if (!screen.with([](InvoiceCaptureScreen& s, const std::exception_ptr& e) { s.uploadFailed(e); }, error))
            screen.notify({QStringLiteral("Upload fehlgeschlagen: ") + userMessage(error), NoticeKind::error});
        // Without this return the failure would go on to the success path with an empty invoice
        // id.
        co_return;
    }
    lcCapture(QStringLiteral("✅ Uploaded %1 page(s) as ").arg(count) + invoiceId);
    if (!screen.with([](InvoiceCaptureScreen& s, const QString& id) { s.uploaded(id); }, invoiceId))
        screen.notify({QStringLiteral("Rechnung hochgeladen — RAVIK erkennt sie im Hintergrund"), NoticeKind::info});
}

// A small round button over the page picture; fainter when disabled.
class RoundButton : public QToolButton {
public:
    // The text is an icon glyph, so the accessible name has to carry the meaning. With
    // Qt::TabFocus the button is reached by keyboard but does not take the focus on a click.
    RoundButton(const char* icon, const QString& tip, int diameter, QWidget* parent) : QToolButton(parent)
    {
        setText(icons::glyph(icon));
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(diameter, diameter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The opacity applies to the disc and the glyph together, so a disabled button fades as a
        // whole.
        p.setOpacity(isEnabled() ? 1.0 : 0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, isDown() ? 200 : 150));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(icons::font(int(width() * 0.5)));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// The pages in two columns of upright tiles, as tall as their rows need.
class InvoicePageGrid : public QWidget {
public:
    // Keeps a reference to the screen's tile list, not a copy. The vector must therefore stay in
    // place while the grid is used, and a change in it shows only after relayout.
    explicit InvoicePageGrid(std::vector<InvoicePageThumbnail*>& tiles, QWidget* parent = nullptr)
        : QWidget(parent), m_tiles(tiles)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounds up for an odd count: 5 tiles need (5 + 1) / 2 = 3 rows, with two gaps between
        // them.
        const int rows = int((m_tiles.size() + 1) / 2);
        return rows == 0 ? 0 : rows * tileHeight(width) + (rows - 1) * kGridGap;
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    // A whole tile, with its buttons at the bottom, fits the visible height of `viewport`.
    void fitTo(QWidget* viewport)
    {
        m_viewport = viewport;
        // The viewport's height limits the tile size, and it can change while the grid's own width
        // stays the same; resizeEvent alone would miss that.
        viewport->installEventFilter(this);
    }
    void relayout()
    {
        const int w = tileWidth(width());
        const int h = tileHeight(width());
        // When the height limit makes the tiles narrower than their column, the space left over is
        // split so that the pair stays centred.
        const int left = qMax(0, (width() - 2 * w - kGridGap) / 2);
        // Tiles run left to right, then down: index 3 lands in column 3 % 2 = 1 and row 3 / 2 = 1.
        for (size_t i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setGeometry(left + int(i % 2) * (w + kGridGap), int(i / 2) * (h + kGridGap), w, h);
        // The minimum height keeps the layout from squeezing the rows; what exceeds the viewport
        // is scrolled instead.
        setMinimumHeight(heightForWidth(width()));
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Resize)
            relayout();
        // The event is only observed: passing it on leaves the viewport to handle its own resize.
        return QWidget::eventFilter(watched, event);
    }

private:
    int tileWidth(int width) const
    {
        // Half the width without the gap, and never below 1. With a viewport the height can lower
        // it further: at width 728 the half is 356, but a viewport 500 high leaves 500 - 32 = 468,
        // and 468 * 0.7 gives 327. kMinTileHeight stops very low windows from shrinking the tiles
        // away.
        int w = qMax(1, (width - kGridGap) / 2);
        if (m_viewport)
            w = qMin(w, int(qMax(kMinTileHeight, m_viewport->height() - 2 * kGridGap) * kTileRatio));
        return w;
    }
    int tileHeight(int width) const { return int(tileWidth(width) / kTileRatio); }
    static constexpr int kMinTileHeight = 240;
    std::vector<InvoicePageThumbnail*>& m_tiles;
    // Turns null by itself if the viewport is destroyed; tileWidth then goes by the width alone.
    QPointer<QWidget> m_viewport;
};

// --- InvoicePageThumbnail ----------------------------------------------------------------

InvoicePageThumbnail::InvoicePageThumbnail(QWidget* parent) : QWidget(parent)
{
    // As large as a finger needs: they sit on the picture, at its corners.
    m_remove = new RoundButton("close", QStringLiteral("Seite entfernen"), theme::kTouchTarget, this);
    m_earlier = new RoundButton("chevron_left", QStringLiteral("Nach vorne"), theme::kTouchTarget, this);
    m_later = new RoundButton("chevron_right", QStringLiteral("Nach hinten"), theme::kTouchTarget, this);
    // The tile never touches the page list. It only says what is wanted, and the screen works out
    // the page from number() at the moment of the click.
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(); });
    connect(m_earlier, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(-1); });
    connect(m_later, &QToolButton::clicked, this, [this] { Q_EMIT moveRequested(+1); });
}

void InvoicePageThumbnail::setPage(const InvoiceCaptureScreen::CapturedPage& page, int number, int count)
{
    // Set before the early return, since `count` can change while page and number stay: adding a
    // third page must enable "later" on page 2.
    m_earlier->setEnabled(number > 1);
    m_later->setEnabled(number < count);
    // Page ids start at 1 and m_pageId at 0, so a new tile always gets past this check. Comparing
    // ids is enough because a page's bytes, name and thumbnail are not changed after it is added.
    if (page.id == m_pageId && number == m_number)
        return;
    m_pageId = page.id;
    m_image = page.thumbnail;
    m_fileName = page.fileName;
    m_number = number;
    // The object names follow the place in the list, not the page, so after a move the first tile
    // is still "invoicePage-1".
    setObjectName(QStringLiteral("invoicePage-") + QString::number(number));
    m_remove->setObjectName(QStringLiteral("invoicePageRemove-") + QString::number(number));
    m_earlier->setObjectName(QStringLiteral("invoicePageEarlier-") + QString::number(number));
    m_later->setObjectName(QStringLiteral("invoicePageLater-") + QString::number(number));
    update();
}

void InvoicePageThumbnail::resizeEvent(QResizeEvent*)
{
    const int pad = 8;
    // The buttons are in no layout, so they have to be placed again whenever the tile changes
    // size.
    m_remove->move(width() - pad - m_remove->width(), pad);
    m_earlier->move(pad, height() - pad - m_earlier->height());
    m_later->move(width() - pad - m_later->width(), height() - pad - m_later->height());
}

void InvoicePageThumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(clip, theme::color(ColorRole::SurfaceVariant));
    p.save();
    p.setClipPath(clip);
    if (m_image && !m_image->isNull()) {
        // Fills the tile; what does not fit is cut off evenly.
        const QSize scaled = m_image->size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The offset is negative on the side that overflows: a 720 x 540 picture in a 350 x 500
        // tile is scaled to 666 x 500 and starts at x = -158. The clip path cuts off the rest.
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.drawImage(target, *m_image);
    } else {
        // A picture this till cannot show (HEIC, say): its icon and name.
        p.setPen(theme::color(ColorRole::TextMuted));
        p.setFont(icons::font(48));
        // Cutting 40 off the bottom moves the centred icon up by 20 and makes room for the name
        // below it.
        p.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, icons::glyph("image"));
        p.setFont(pixelFont(font(), 13));
        const QRect nameRect = rect().adjusted(12, height() / 2 + 10, -12, 0);
        p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(m_fileName, Qt::ElideMiddle, nameRect.width()));
    }
    // Drops the rounded clip before the outline is drawn; otherwise the outer half of the line
    // would be cut away.
    p.restore();
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(clip);

    // "Seite n" at the top left.
    const QFont badgeFont = pixelFont(font(), 13, QFont::DemiBold);
    const QString badge = QStringLiteral("Seite ") + QString::number(m_number);
    // The width follows the text with 10 pixels to each side; the radius of 14 is half the height,
    // which makes the ends round.
    const QRect badgeRect(8, 8, QFontMetrics(badgeFont).horizontalAdvance(badge) + 20, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawRoundedRect(badgeRect, 14, 14);
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    p.drawText(badgeRect, Qt::AlignCenter, badge);
}

// --- InvoiceCaptureScreen ----------------------------------------------------------------

InvoiceCaptureScreen::InvoiceCaptureScreen(const QString& branchId, QWidget* parent) : QWidget(parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("InvoiceCaptureScreen"));
    // Has to be set before the first render, because isBusy asks it whether an upload is running.
    m_runs = state::container().read(appRunsProvider);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Rechnung scannen"));
    QToolButton* close = m_appBar->backButton();
    close->setText(icons::glyph("close"));
    close->setToolTip(QStringLiteral("Schließen"));
    close->setAccessibleName(QStringLiteral("Schließen"));
    // Leaving is refused while busy, the same rule by which render disables this button.
    connect(close, &QToolButton::clicked, this, [this] {
        if (!isBusy())
            leavePage(this, m_branchId);
    });
    outer->addWidget(m_appBar);

    m_main = new QStackedWidget;
    m_empty = buildEmptyState();
    m_gridPage = buildGrid();
    m_main->addWidget(m_empty);
    m_main->addWidget(m_gridPage);
    outer->addWidget(m_main, 1);
    outer->addWidget(buildBottomBar());

    // The signal comes for runs of every key, so other work is filtered out. This render is what
    // frees the buttons once the upload has ended, and it also covers an upload for the same
    // branch that another instance of this screen began.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool) {
        if (key == uploadKey())
            render();
    });
    // Without pages this shows the empty state, and it gives the scan button its first text.
    render();
}

QWidget* InvoiceCaptureScreen::buildEmptyState()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("invoiceCaptureEmpty"));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(14);
    // One part of stretch above and two below place the content somewhat above the middle.
    v->addStretch(1);
    auto* icon = new QLabel(icons::glyph("document_scanner"));
    icon->setFont(icons::font(88));
    icon->setAlignment(Qt::AlignCenter);
    theme::setTextRole(icon, ColorRole::Accent);
    v->addWidget(icon);
    QLabel* title = textLabel(QStringLiteral("Rechnung fotografieren"), 22, QFont::Bold, ColorRole::Text, "invoiceCaptureTitle");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    QLabel* hint = textLabel(
        QStringLiteral("Bis zu 8 Seiten — RAVIK erkennt Lieferant, Positionen und schlägt Konten + Lager-Match vor."), 15,
        QFont::Normal, ColorRole::TextMuted, "invoiceCaptureHint");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    v->addWidget(hint);
    v->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* camera = new MaterialButton(QStringLiteral("Kamera"));
    camera->setObjectName(QStringLiteral("invoiceCaptureCamera"));
    camera->setIconName(QStringLiteral("photo_camera"));
    auto* gallery = new MaterialButton(QStringLiteral("Galerie"));
    gallery->setObjectName(QStringLiteral("invoiceCaptureGallery"));
    gallery->setIconName(QStringLiteral("photo_library"));
    gallery->setVariant(MaterialButton::Variant::Outlined);
    // These buttons and those in the bottom bar call the same methods, so the page limit and the
    // messages are the same from both places.
    connect(camera, &QAbstractButton::clicked, this, [this] { takePicture(); });
    connect(gallery, &QAbstractButton::clicked, this, [this] { pickFromGallery(); });
    buttons->addWidget(camera, 1);
    buttons->addWidget(gallery, 1);
    v->addLayout(buttons);
    v->addStretch(2);
    return centred(column, 560, QMargins());
}

QWidget* InvoiceCaptureScreen::buildGrid()
{
    // Must exist before the first render, which makes the tiles as children of this grid and calls
    // relayout on it.
    m_grid = new InvoicePageGrid(m_tiles);
    m_grid->setObjectName(QStringLiteral("invoicePageGrid"));
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(m_grid);
    // Takes up the height that is left, so a few pages stay at the top.
    v->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("invoicePageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, from which the grid works out its tiles. With
    // the horizontal bar off, it scrolls only up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = centred(column, 760, QMargins());
    content->setObjectName(QStringLiteral("invoicePageContent"));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns this property on for the widget it is given; set
    // earlier, it would be undone.
    content->setAutoFillBackground(false);
    m_grid->fitTo(scroll->viewport());
    return scroll;
}

QWidget* InvoiceCaptureScreen::buildBottomBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("invoiceCaptureBottom"));
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(16, 8, 16, 16);
    v->setSpacing(10);

    // The bar has three parts: the status with its spinner, the two buttons for more pages, and
    // the scan button. render shows or hides the first two on their own.
    m_statusRow = new QWidget;
    auto* sh = new QHBoxLayout(m_statusRow);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(10);
    sh->addStretch(1);
    sh->addWidget(new LoadingIndicator(m_statusRow, 18));
    m_statusLabel = textLabel(QString(), 14, QFont::Normal, ColorRole::TextMuted, "invoiceCaptureStatus");
    sh->addWidget(m_statusLabel);
    sh->addStretch(1);
    v->addWidget(m_statusRow);

    m_addRow = new QWidget;
    auto* ah = new QHBoxLayout(m_addRow);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(12);
    m_morePhoto = new MaterialButton(QStringLiteral("Weitere Seite"));
    m_morePhoto->setObjectName(QStringLiteral("invoiceCaptureMorePhoto"));
    m_morePhoto->setIconName(QStringLiteral("add_a_photo"));
    m_moreGallery = new MaterialButton(QStringLiteral("Galerie"));
    m_moreGallery->setObjectName(QStringLiteral("invoiceCaptureMoreGallery"));
    m_moreGallery->setIconName(QStringLiteral("photo_library"));
    for (MaterialButton* b : {m_morePhoto, m_moreGallery}) {
        b->setVariant(MaterialButton::Variant::Outlined);
        b->setVerticalPadding(12);
        ah->addWidget(b, 1);
    }
    connect(m_morePhoto, &QAbstractButton::clicked, this, [this] { takePicture(); });
    connect(m_moreGallery, &QAbstractButton::clicked, this, [this] { pickFromGallery(); });
    v->addWidget(m_addRow);

    // Created without a text, since its label depends on the page count and on isBusy; render sets
    // it.
    m_scan = new MaterialButton;
    m_scan->setObjectName(QStringLiteral("invoiceCaptureScan"));
    m_scan->setIconName(QStringLiteral("document_scanner"));
    connect(m_scan, &QAbstractButton::clicked, this, [this] { startScan(); });
    v->addWidget(m_scan);
    return centred(bar, 760, QMargins());
}

// One key per branch, so uploads of different branches do not block each other while a second one
// for the same branch is refused.
QString InvoiceCaptureScreen::uploadKey() const { return QStringLiteral("invoice-upload:") + m_branchId; }

// Covers both phases: the upload is known to m_runs, the wait for recognition only to this screen.
// uploaded sets m_recognising while the run is still going, so there is no idle moment between the
// two.
bool InvoiceCaptureScreen::isBusy() const { return m_recognising || m_runs->isRunning(uploadKey()); }

// Derives the controls from m_pages, m_status and isBusy, and has to be called after each change
// to them. It can be repeated freely: tiles whose page and number are unchanged do not repaint.
void InvoiceCaptureScreen::render()
{
    const bool busy = isBusy();
    const int count = int(m_pages.size());
    m_main->setCurrentWidget(count == 0 ? m_empty : m_gridPage);
    // The first function makes a tile, the second fills it with the page at its index. Both the
    // order and the numbers thus come from m_pages alone.
    syncTiles(
        m_tiles, m_pages,
        [this] {
            auto* tile = new InvoicePageThumbnail(m_grid);
            // Reads the number when clicked, not when connected, because a tile can show another
            // page later. Numbers start at 1, indexes at 0.
            connect(tile, &InvoicePageThumbnail::removeRequested, this, [this, tile] { removePage(tile->number() - 1); });
            connect(tile, &InvoicePageThumbnail::moveRequested, this,
                    [this, tile](int step) { movePage(tile->number() - 1, step); });
            // A child made after its parent is already visible stays hidden until it is shown
            // explicitly.
            tile->show();
            return tile;
        },
        [count](InvoicePageThumbnail* tile, const CapturedPage& page, size_t i) { tile->setPage(page, int(i) + 1, count); });
    // A change in the number of tiles does not resize the grid, so new tiles would otherwise have
    // no geometry.
    m_grid->relayout();

    m_appBar->backButton()->setEnabled(!busy);
    m_statusRow->setVisible(!m_status.isEmpty());
    m_statusLabel->setText(m_status);
    m_addRow->setVisible(count > 0);
    m_morePhoto->setEnabled(!busy);
    m_moreGallery->setEnabled(!busy);
    m_scan->setText(busy ? QStringLiteral("Wird verarbeitet…") : QStringLiteral("Scannen starten (%1)").arg(count));
    m_scan->setEnabled(count > 0 && !busy);
}

void InvoiceCaptureScreen::addPage(QByteArray bytes, QString fileName)
{
    // Decoded before the bytes are moved into the list; afterwards `bytes` could no longer be
    // read.
    std::shared_ptr<const QImage> thumbnail = decodeThumbnail(bytes);
    // The id counts up and is not given out again after a removal, so two pages with the same file
    // name can still be told apart.
    m_pages.push_back({std::move(bytes), std::move(fileName), std::move(thumbnail), m_nextPageId++});
}

ScreenTask InvoiceCaptureScreen::takePicture()
{
    if (m_pages.size() >= size_t(kMaxPages)) {
        showAppToast(this, QStringLiteral("Maximal 8 Seiten pro Rechnung"), ToastType::warning);
        co_return;
    }
    const std::shared_ptr<platform::ImagePicker> picker = state::container().read(imagePickerProvider);
    try {
        const std::optional<QByteArray> photo = co_await picker->takePhoto(this, kPageLimits);
        // No photo means nothing was taken: the task ends without a message.
        if (!photo)
            co_return;
        // Checked a second time, because pages may have been added while the camera was open.
        if (m_pages.size() >= size_t(kMaxPages)) {
            showAppToast(this, QStringLiteral("Maximal 8 Seiten pro Rechnung"), ToastType::warning);
            co_return;
        }
        // Taken before the page is added, so the file name and the message agree: after two pages
        // the next is "page-3.jpg" and "Seite 3".
        const int number = int(m_pages.size()) + 1;
        addPage(*photo, QStringLiteral("page-%1.jpg").arg(number));
        render();
        showAppToast(this, QStringLiteral("Seite %1 hinzugefügt").arg(number), ToastType::success);
    } catch (const std::exception&) {
        showErrorToast(this, QStringLiteral("Fehler beim Aufnehmen: "), std::current_exception(), lcCapture);
    }
}

ScreenTask InvoiceCaptureScreen::pickFromGallery()
{
    if (m_pages.size() >= size_t(kMaxPages)) {
        showAppToast(this, QStringLiteral("Maximal 8 Seiten pro Rechnung"), ToastType::warning);
        co_return;
    }
    const std::shared_ptr<platform::ImagePicker> picker = state::container().read(imagePickerProvider);
    // Declared outside the try block, as the choice is still needed after the picker's errors have
    // been dealt with.
    std::vector<platform::PickedImage> chosen;
    try {
        chosen = co_await picker->pickImages(this, kPageLimits, platform::PickCount::several);
    } catch (const std::exception&) {
        showErrorToast(this, QStringLiteral("Fehler beim Auswählen: "), std::current_exception(), lcCapture);
        co_return;
    }
    if (chosen.empty())
        co_return;
    // The pages may have changed while the dialog was open: the limit counts now.
    const size_t room = size_t(kMaxPages) - qMin(m_pages.size(), size_t(kMaxPages));
    const size_t kept = qMin(room, chosen.size());
    try {
        for (size_t i = 0; i < kept; ++i) {
            QByteArray bytes = picker->read(chosen[i]);
            // The file's own name, never its folder (which may name the user).
            QString name = chosen[i].fileName;
            // The list grows with each addPage, so the substitute number is the place this page is
            // about to take.
            if (name.isEmpty())
                name = QStringLiteral("page-%1.jpg").arg(m_pages.size() + 1);
            addPage(std::move(bytes), std::move(name));
        }
    } catch (const std::exception&) {
        // Pages read before the failure stay in the list and have to be shown, although the rest
        // of the choice is given up.
        render();
        showErrorToast(this, QStringLiteral("Fehler beim Auswählen: "), std::current_exception(), lcCapture);
        co_return;
    }
    render();
    if (kept < chosen.size())
        showAppToast(this, QStringLiteral("Nur %1 von %2 Bildern übernommen — Limit %3").arg(kept).arg(chosen.size()).arg(kMaxPages),
                     ToastType::warning);
    else
        showAppToast(this, QStringLiteral("%1 Seite(n) hinzugefügt").arg(kept), ToastType::success);
}

void InvoiceCaptureScreen::removePage(int index)
{
    // A tile that has not been filled yet has number 0 and would ask for index -1.
    if (index < 0 || index >= int(m_pages.size()))
        return;
    m_pages.erase(m_pages.begin() + index);
    render();
}

void InvoiceCaptureScreen::movePage(int index, int step)
{
    // The target is the place in the finished list, so one insertion serves both directions:
    // moving A in A B C by +1 leaves B C, and inserting at 1 gives B A C. Moving C by -1 leaves A
    // B and gives A C B.
    const int target = index + step;
    if (index < 0 || index >= int(m_pages.size()) || target < 0 || target >= int(m_pages.size()))
        return;
    CapturedPage page = std::move(m_pages[size_t(index)]);
    m_pages.erase(m_pages.begin() + index);
    m_pages.insert(m_pages.begin() + target, std::move(page));
    render();
}

QString InvoiceCaptureScreen::uploaderName() const
{
    if (const AuthState* auth = state::container().read(authStateProvider).valueOrNull(); auth && auth->user) {
        // Trimming removes the space left over when one of the names is empty; if both are, the
        // fixed name below is used.
        const QString name = (auth->user->firstName + QLatin1Char(' ') + auth->user->lastName).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("skiffle-pos");
}

void InvoiceCaptureScreen::startScan()
{
    if (m_pages.empty() || isBusy())
        return;
    // Copied rather than moved, because the screen keeps its pages for another try. Changes to the
    // list during the upload do not reach the pages being sent.
    std::vector<UploadPage> pages;
    pages.reserve(m_pages.size());
    for (const CapturedPage& page : m_pages)
        pages.push_back({page.bytes, page.fileName});
    // Built before the start, since the function below moves `pages` away and the count would be
    // lost.
    const QString status = QStringLiteral("Lade %1 Seite(n) hoch…").arg(pages.size());
    auto& container = state::container();
    // The function captures local variables by reference and so is only valid during this call.
    // uploadRun takes its arguments by value, which lets the upload go on after startScan has
    // returned. A false result means that the key is already taken.
    if (!m_runs->start(uploadKey(),
                       [&] {
                           return uploadRun(container.read(invoiceServiceProvider), m_branchId, std::move(pages),
                                            uploaderName(), ScreenLink<InvoiceCaptureScreen>(this, m_runs));
                       },
                       "InvoiceCaptureScreen")) {
        showAppToast(this, QStringLiteral("Es wird bereits eine Rechnung hochgeladen"), ToastType::warning);
        return;
    }
    // The run may have ended already (a failure before its first request).
    if (m_runs->isRunning(uploadKey()))
        m_status = status;
    // Draws whatever holds now: the upload text while the run is going, or the state that an
    // immediate failure left behind.
    render();
}

void InvoiceCaptureScreen::uploadFailed(const std::exception_ptr& error)
{
    // Only the status is cleared; the pages stay for another attempt. The run is still finishing
    // at this point, so the buttons are freed by the render that follows runningChanged.
    m_status.clear();
    render();
    showAppToast(this, QStringLiteral("Upload fehlgeschlagen: ") + userMessage(error), ToastType::error);
}

void InvoiceCaptureScreen::uploaded(const QString& invoiceId)
{
    // Set before anything else, so that the controls stay locked when the upload run ends and only
    // the recognition is left.
    m_recognising = true;
    m_status = QStringLiteral("RAVIK liest die Rechnung…");
    render();
    awaitRecognition(invoiceId);
}

// Ends the recognition phase after a timeout, an error or a rejection. It leaves m_pages alone, so
// the scan can be started again with the same pages.
void InvoiceCaptureScreen::endBusy()
{
    m_recognising = false;
    m_status.clear();
    render();
}

// Takes the id by value: the coroutine goes on after uploaded has returned, when the caller's
// string may be gone.
ScreenTask InvoiceCaptureScreen::awaitRecognition(QString invoiceId)
{
    const std::shared_ptr<InvoiceService> service = state::container().read(invoiceServiceProvider);
    Invoice invoice;
    try {
        invoice = co_await service->pollInvoiceUntilReady(invoiceId, this);
    } catch (const InvoicePollTimeout&) {
        // A timeout is no failed upload: the invoice has already been handed over, so the user
        // gets a warning and not an error.
        endBusy();
        showAppToast(this, QStringLiteral("Erkennung dauert länger als erwartet — bitte später erneut prüfen"), ToastType::warning);
        co_return;
    } catch (const std::exception&) {
        endBusy();
        showErrorToast(this, QStringLiteral("Fehler beim Prüfen: "), std::current_exception(), lcCapture);
        co_return;
    }
    // A rejection arrives as an ordinary result and not as an exception, so it needs its own check
    // before the review is opened.
    if (invoice.status == InvoiceStatus::rejected) {
        endBusy();
        showAppToast(this,
                     QStringLiteral("Rechnung konnte nicht erkannt werden: ") +
                         invoice.rejectedReason.value_or(QStringLiteral("Unbekannter Fehler")),
                     ToastType::error);
        co_return;
    }
    lcCapture(QStringLiteral("✅ Recognised ") + invoice.id + QStringLiteral(" (") + invoice.status.toString() + QLatin1Char(')'));
    // endBusy is not called on success, so the controls stay locked until the review takes this
    // screen's place.
    if (AppRouter* router = AppRouter::of(this))
        router->replaceNamed(QString::fromLatin1(routes::names::invoiceReview),
                             {{QStringLiteral("branchId"), m_branchId}, {QStringLiteral("invoiceId"), invoice.shortId()}});
}

}  // namespace vpos
