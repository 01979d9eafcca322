/*
 * Builds the expense form once and from then on only updates it from the member fields: a handler
 * changes a field, and render(), renderPhoto() or renderSubmit() carries it to the widgets. The
 * form stays hidden until showPinDialog() sets m_pinVerified. submitExpense() then checks the
 * input and starts submitExpenseRun() in AppRuns under a key for the branch. That run talks to the
 * screen through a ScreenLink, and after a success expenseSaved() empties the form and locks it
 * again. The payment methods load separately and arrive in renderPaymentMethods().
 */
#include "features/expenses/presentation/expenses_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/utils/image_data_url.h"
#include "core/utils/log.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/expenses/data/expense_providers.h"
#include "features/map/presentation/choice_menu.h"
#include "shared/platform/system_image_picker.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/reused_tiles.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/snackbar_utils.h"
#include "core/utils/image_bytes.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;

namespace {

constexpr LogCategory lcExpenses("ExpensesScreen");
// The receipt photo: at most 1920 pixels each way, JPEG quality 85.
constexpr ImageLimits kReceiptPhoto{.maxSide = 1920, .jpegQuality = 85};

// A free function taking its arguments by value, so the request depends on no member of the screen
// while it is under way. A std::exception ends here as a log line and a notice instead of reaching
// the run's owner. On success the form is reset before the notice is given.
QCoro::Task<> submitExpenseRun(std::shared_ptr<ApiClient> api, json::Object body, ScreenLink<ExpensesScreen> screen)
{
    try {
        co_await expenses::addExpense(std::move(api), std::move(body));
    } catch (const std::exception&) {
        // Must be taken inside the handler. It keeps the exception with its real type, from which
        // both the log text and the cashier's message are made.
        const std::exception_ptr error = std::current_exception();
        lcExpenses(QStringLiteral("❌ Error saving expense: ") + errorText(error));
        // The screen keeps every input: the cashier may send it again.
        screen.notify({QStringLiteral("Fehler beim Speichern: ") + ErrorHandler::userMessage(error), NoticeKind::error});
        co_return;
    }
    lcExpenses(QStringLiteral("✅ Expense saved"));
    screen.with([](ExpensesScreen& s) { s.expenseSaved(); });
    screen.notify({QStringLiteral("Ausgabe erfolgreich erfasst"), NoticeKind::success});
}

QLabel* fieldLabel(const QString& text, const char* objectName)
{
    return textLabel(text, 14, QFont::DemiBold, ColorRole::TextSecondary, objectName);
}

MaterialTextField* textField(const char* objectName, const QString& hint)
{
    auto* field = new MaterialTextField;
    field->setObjectName(QString::fromLatin1(objectName));
    field->setHint(hint);
    return field;
}

// A label over its field.
QWidget* labelled(const QString& label, const char* labelName, QWidget* field)
{
    // The box comes back without a parent, so the caller has to put it into a layout. Adding the
    // label and the field to the box's own layout makes them its children, deleted together with
    // it.
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(fieldLabel(label, labelName));
    v->addWidget(field);
    return box;
}

// A tinted card with an icon, a title and a text under it; `extra` below.
CardPanel* noticePanel(Accent accent, const char* icon, const QString& title, QLabel* text, const char* objectName)
{
    auto* panel = new CardPanel;
    panel->setObjectName(QString::fromLatin1(objectName));
    panel->setAccent(accent);
    // This has to stay a QVBoxLayout: buildPinPanel() casts the panel's layout to that type to put
    // its button under the row.
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* glyph = new QLabel(icons::glyph(icon));
    glyph->setFont(icons::font(28));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(accentColor(accent).name()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(textLabel(title, 16, QFont::Bold, ColorRole::Text, ""));
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    v->addLayout(row);
    return panel;
}

MaterialButton* outlinedButton(const QString& text, const char* icon, const char* objectName)
{
    auto* button = new MaterialButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setVariant(MaterialButton::Variant::Outlined);
    button->setColorRole(ColorRole::Accent);
    button->setIconName(QString::fromLatin1(icon));
    button->setVerticalPadding(12);
    button->setFontPixelSize(15);
    return button;
}

}  // namespace

// --- ExpenseMethodTile ----------------------------------------------------------------------

ExpenseMethodTile::ExpenseMethodTile(QWidget* parent) : QAbstractButton(parent)
{
    // Expanding in width lets the tiles share the row evenly, together with the stretch of 1 they
    // get in renderPaymentMethods(). The Fixed height policy holds a tile at the height of its
    // size hint.
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ExpenseMethodTile::setMethod(const ExpensePaymentMethod& method)
{
    // The comparison covers the flags too, so a method that keeps its name but turns into a cash
    // method is still repainted with its new icon. An unchanged method costs no repaint when the
    // list is synchronised again.
    if (method == m_method)
        return;
    m_method = method;
    setAccessibleName(method.name);
    update();
}

void ExpenseMethodTile::setSelected(bool selected)
{
    // render() calls this for each tile on every pass, so without the early return a change
    // anywhere in the form would repaint the whole row.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Paints from back to front: the ground, the tint for hover or press, the border, then icon and
// name in one ink colour. Selection changes the ground, the ink, and the colour and width of the
// border.
void ExpenseMethodTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen is centred on its path, so half of the 2 pixel border of a selected tile lies outside
    // it. The inset of 1 pixel keeps that half from being cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(path, theme::color(m_selected ? ColorRole::AccentSoft : ColorRole::Card));
    // A pressed tile is usually under the mouse as well; the press colour wins.
    if (isDown() || underMouse())
        p.fillPath(path, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));
    p.setPen(QPen(theme::color(m_selected ? ColorRole::Accent : ColorRole::CardBorder), m_selected ? 2 : 1));
    p.drawPath(path);

    const QColor ink = theme::color(m_selected ? ColorRole::OnAccentSoft : ColorRole::Text);
    // Cash is asked first, so a method flagged as both cash and card shows the cash icon. One with
    // neither flag gets the wallet.
    const char* icon = m_method.isCash ? "payments" : m_method.isCard ? "credit_card" : "account_balance_wallet";
    const int iconSize = 26;
    p.drawPixmap(QRect((width() - iconSize) / 2, 12, iconSize, iconSize), icons::pixmap(icon, ink, iconSize, devicePixelRatioF()));
    QFont labelFont = pixelFont(font(), 13, QFont::DemiBold);
    p.setFont(labelFont);
    p.setPen(ink);
    // The icon takes up y = 12 to 38, the name starts 6 pixels lower at 44, and 8 pixels stay free
    // at the bottom. The height is therefore the tile's height less 52. A name wider than the tile
    // less 12 pixels is shortened with an ellipsis.
    const QRect text(6, 12 + iconSize + 6, width() - 12, height() - 12 - iconSize - 6 - 8);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QFontMetrics(labelFont).elidedText(m_method.name, Qt::ElideRight, text.width()));
}

// --- the photo preview ----------------------------------------------------------------------

// The receipt photo, filling the width at 200 pixels high (cut to fit), with
// the round red button that drops it at its top right corner.
class ExpensesScreen::PhotoPreview : public QWidget {
public:
    explicit PhotoPreview(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("expensePhotoPreview"));
        setFixedHeight(200);
        // The button lies over the photo as a child outside any layout, so resizeEvent() has to
        // place it. A radius of half its side makes the square a circle.
        m_remove = new QToolButton(this);
        m_remove->setObjectName(QStringLiteral("expenseRemovePhoto"));
        m_remove->setText(icons::glyph("close"));
        m_remove->setFont(icons::font(20));
        m_remove->setToolTip(QStringLiteral("Foto entfernen"));
        m_remove->setAccessibleName(QStringLiteral("Foto entfernen"));
        m_remove->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
        m_remove->setCursor(Qt::PointingHandCursor);
        m_remove->setStyleSheet(QStringLiteral("QToolButton { background: #E53935; color: white; border: none; border-radius: %1px; }"
                                               "QToolButton:pressed { background: #C62828; }")
                                    .arg(theme::kTouchTarget / 2));
    }
    QToolButton* removeButton() const { return m_remove; }

    // The data URL's image, decoded from the base64 text behind its ",".
    void setDataUrl(const QString& url)
    {
        // For "data:image/jpeg;base64,…" the comma is at index 22, so decoding starts at 23.
        // Without a comma indexOf() gives -1, and mid(0) takes the whole text as base64.
        const qsizetype comma = url.indexOf(QLatin1Char(','));
        m_image = decodeImage(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()));
        update();
    }

protected:
    // Keeps the button 8 pixels from the top and right edges. It must be worked out again on each
    // resize, since x depends on the current width.
    void resizeEvent(QResizeEvent*) override { m_remove->move(width() - m_remove->width() - 8, 8); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, theme::color(ColorRole::SurfaceVariant));
        // Before the first photo, or when the image could not be decoded, only the rounded
        // background shows.
        if (m_image.isNull())
            return;
        // Without the clip the enlarged photo would cover the rounded corners and reach past the
        // edges meant to cut it.
        p.setClipPath(path);
        // The larger of the two scale factors is used, so no gap is left. A 400x300 photo on an
        // area of 720x200 grows by 1.8 to 720x540; the target then starts at y = (200 - 540) / 2 =
        // -170, which cuts 170 pixels off the top and the bottom.
        const QSizeF cover = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
    QToolButton* m_remove;
};

// --- ExpensesScreen -------------------------------------------------------------------------

ExpensesScreen::ExpensesScreen(const QString& branchId, QWidget* parent)
    : QWidget(parent),
      m_branchId(branchId),
      m_category(expenses::categories().constFirst()),
      m_pinStep([this](bool) { render(); })
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    // Has to be set before the connection to runningChanged and before the first renderSubmit(),
    // as both go through m_runs.
    m_runs = state::container().read(appRunsProvider);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Ausgaben erfassen"));
    connect(m_appBar->backButton(), &QToolButton::clicked, this, [this] { goBack(); });
    auto* scan = new MaterialButton(QStringLiteral("Rechnung scannen"));
    scan->setObjectName(QStringLiteral("expensesScanInvoice"));
    scan->setVariant(MaterialButton::Variant::Text);
    scan->setColorRole(ColorRole::Accent);
    scan->setIconName(QStringLiteral("document_scanner"));
    scan->setVerticalPadding(10);
    scan->setFontPixelSize(15);
    connect(scan, &QAbstractButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this))
            router->push(routes::invoiceCapture(m_branchId));
    });
    m_appBar->addWidget(scan);
    outer->addWidget(m_appBar);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("expensesColumn"));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 24);
    v->setSpacing(16);
    // The PIN panel is built before the form. Should an already loaded list of payment methods be
    // delivered while buildForm() is still at work, renderPaymentMethods() ends in render(), which
    // needs m_pinPanel and m_pinButton to exist.
    v->addWidget(buildInfoPanel());
    v->addWidget(buildPinPanel());
    v->addWidget(buildForm());
    v->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("expensesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centred(column, 720, QMargins(16, 16, 16, 0)));
    outer->addWidget(scroll, 1);

    // AppRuns reports the runs of other screens and branches too, so the key is compared first.
    // With `this` as context, the connection ends when the screen is destroyed.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool) {
        if (key == runKey())
            renderSubmit();
    });
    // The first pass, once the widgets exist: the PIN panel shows, the form is hidden and the
    // photo area offers its two buttons. renderSubmit() matters here because a run for this branch
    // may already be under way when the screen opens.
    render();
    renderPhoto();
    renderSubmit();
}

// Asks the shared runs instead of a flag on the screen, so a screen opened again during a request
// still sees it as running.
bool ExpensesScreen::isSaving() const { return m_runs->isRunning(runKey()); }

// One key for each branch: a second expense for the same branch has to wait for the first, also
// from another instance of this screen, while other branches are not held up.
QString ExpensesScreen::runKey() const { return QStringLiteral("expense:") + idKey(m_branchId); }

void ExpensesScreen::goBack() { leavePage(this, m_branchId); }

QWidget* ExpensesScreen::buildInfoPanel()
{
    auto* text = textLabel(QStringLiteral("Sonderbuchungen werden nur informativ erfasst und erscheinen nicht im Kassenbuch. "
                                          "Sie dienen zur Dokumentation von Ausgaben."),
                           14, QFont::Normal, ColorRole::TextSecondary, "expensesInfoText");
    return noticePanel(Accent::blue, "info", QStringLiteral("Kassenbuch-Information"), text, "expensesInfo");
}

QWidget* ExpensesScreen::buildPinPanel()
{
    auto* text = textLabel(QStringLiteral("Bitte verifizieren Sie Ihre Identität mit Ihrer POS-PIN, um Ausgaben zu erfassen."), 14,
                           QFont::Normal, ColorRole::TextSecondary, "expensesPinText");
    CardPanel* panel = noticePanel(Accent::orange, "lock", QStringLiteral("PIN-Verifizierung erforderlich"), text, "expensesPinPanel");
    m_pinButton = new MaterialButton(QStringLiteral("PIN eingeben"));
    m_pinButton->setObjectName(QStringLiteral("expensesPinButton"));
    m_pinButton->setIconName(QStringLiteral("pin"));
    m_pinButton->setVerticalPadding(14);
    connect(m_pinButton, &QAbstractButton::clicked, this, [this] { showPinDialog(); });
    static_cast<QVBoxLayout*>(panel->layout())->addWidget(m_pinButton);
    m_pinPanel = panel;
    return panel;
}

QWidget* ExpensesScreen::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("expenseForm"));
    auto* v = new QVBoxLayout(m_form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(18);

    m_verifiedName = textLabel(QString(), 14, QFont::Normal, ColorRole::TextSecondary, "expenseVerifiedName");
    v->addWidget(noticePanel(Accent::green, "verified_user", QStringLiteral("PIN verifiziert"), m_verifiedName, "expenseVerified"));

    v->addWidget(labelled(QStringLiteral("Kategorie"), "expenseCategoryLabel", buildCategoryGrid()));

    m_description = textField("expenseDescription", QStringLiteral("z.B. Mineralwasser 24x0,5l"));
    v->addWidget(labelled(QStringLiteral("Beschreibung *"), "expenseDescriptionLabel", m_description));

    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(12);
    m_amount = textField("expenseAmount", QStringLiteral("0,00"));
    m_amount->setLeadingIcon(QStringLiteral("euro"));
    // Only suggests a number pad to on-screen keyboards; it does not restrict what can be typed.
    // The text is checked by expenses::amountError() on submit.
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The amount gets two parts of the width and the tax rate one. Aligning both at the top keeps
    // their labels level when one of the two is taller.
    amountRow->addWidget(labelled(QStringLiteral("Betrag *"), "expenseAmountLabel", m_amount), 2, Qt::AlignTop);
    m_taxButton = new MaterialButton;
    m_taxButton->setObjectName(QStringLiteral("expenseTaxRate"));
    m_taxButton->setVariant(MaterialButton::Variant::Outlined);
    m_taxButton->setColorRole(ColorRole::Text);
    m_taxButton->setTrailingIconName(QStringLiteral("arrow_drop_down"));
    m_taxButton->setRadius(4);
    m_taxButton->setVerticalPadding(16);
    m_taxButton->setFontWeight(QFont::Normal);
    connect(m_taxButton, &QAbstractButton::clicked, this, [this] { chooseTaxRate(); });
    amountRow->addWidget(labelled(QStringLiteral("MwSt."), "expenseTaxLabel", m_taxButton), 1, Qt::AlignTop);
    v->addLayout(amountRow);

    v->addWidget(labelled(QStringLiteral("Zahlungsart *"), "expensePaymentLabel", buildPaymentMethods()));

    m_supplier = textField("expenseSupplier", QStringLiteral("z.B. METRO, Transgourmet"));
    v->addWidget(labelled(QStringLiteral("Lieferant/Geschäft (optional)"), "expenseSupplierLabel", m_supplier));
    m_invoiceNumber = textField("expenseInvoiceNumber", QStringLiteral("z.B. RE-2024-1234"));
    v->addWidget(labelled(QStringLiteral("Rechnungsnummer (optional)"), "expenseInvoiceNumberLabel", m_invoiceNumber));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("expenseNotes"));
    m_notes->setPlaceholderText(QStringLiteral("Zusätzliche Informationen"));
    // Tab moves on to the next control, as in the one-line fields, instead of inserting a tab
    // character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + 28);
    v->addWidget(labelled(QStringLiteral("Notizen (optional)"), "expenseNotesLabel", m_notes));

    v->addWidget(labelled(QStringLiteral("Beleg-Foto (optional)"), "expensePhotoLabel", buildPhoto()));

    m_submit = new MaterialButton(QStringLiteral("Ausgabe erfassen"));
    m_submit->setObjectName(QStringLiteral("expenseSubmit"));
    m_submit->setIconName(QStringLiteral("check_circle"));
    m_submit->setVerticalPadding(16);
    m_submit->setFontPixelSize(17);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submitExpense(); });
    v->addSpacing(4);
    v->addWidget(m_submit);
    return m_form;
}

QWidget* ExpensesScreen::buildCategoryGrid()
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("expenseCategories"));
    auto* flow = new FlowLayout(grid);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    flow->setRowSpacing(8);
    const QStringList& all = expenses::categories();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The chip's text must be exactly the category, because render() finds the chosen chip by
        // comparing that text with m_category.
        auto* chip = new MaterialButton(all[i]);
        chip->setObjectName(QStringLiteral("expenseCategory-") + QString::number(i));
        chip->setRadius(20);
        chip->setVerticalPadding(10);
        chip->setFontPixelSize(14);
        const QString category = all[i];
        connect(chip, &QAbstractButton::clicked, this, [this, category] { chooseCategory(category); });
        flow->addWidget(chip);
        m_categoryChips.push_back(chip);
    }
    return grid;
}

QWidget* ExpensesScreen::buildPaymentMethods()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("expensePaymentMethods"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    m_methodsRow = new QWidget;
    m_methodsRow->setObjectName(QStringLiteral("expenseMethodTiles"));
    auto* row = new QHBoxLayout(m_methodsRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    v->addWidget(m_methodsRow);
    m_noMethods = textLabel(QStringLiteral("Es sind keine Zahlungsarten hinterlegt."), 14, QFont::Normal, ColorRole::TextMuted,
                            "expenseNoMethods");
    v->addWidget(m_noMethods);
    m_methodWarning = textLabel(QStringLiteral("Bitte wählen Sie eine Zahlungsart"), 13, QFont::Normal, ColorRole::Warning,
                                "expensePaymentWarning");
    v->addWidget(m_methodWarning);

    // A failed load says so and offers to load again: the cashier is never
    // left looking at a spinner that will not stop.
    m_methodsView = new AsyncView(content);
    m_methodsView->setObjectName(QStringLiteral("expenseMethodsView"));
    m_methodsView->setErrorFace(
        [] {
            auto* face = new ErrorFace("expenseMethodsError", true);
            connect(face->retryButton(), &QAbstractButton::clicked, face,
                    [] { state::container().invalidate(expensePaymentMethodsProvider); });
            return face;
        },
        [this](const std::exception_ptr& error) {
            lcExpenses(QStringLiteral("Error loading payment methods: ") + errorText(error));
            // The face is looked up by its object name, so this name and the one given in the
            // factory above have to change together.
            if (auto* face = m_methodsView->findChild<ErrorFace*>(QStringLiteral("expenseMethodsError")))
                face->setError(error);
        });
    // Comes last because renderPaymentMethods() uses the tile row and both labels made above.
    // Through render() it also reaches the category chips and the tax button, which buildForm()
    // creates before it calls this method.
    m_methodsView->watch(expensePaymentMethodsProvider,
                         [this](const std::vector<ExpensePaymentMethod>& methods) { renderPaymentMethods(methods); });
    return m_methodsView;
}

QWidget* ExpensesScreen::buildPhoto()
{
    m_photoPages = new QStackedWidget;
    m_photoPages->setObjectName(QStringLiteral("expensePhoto"));

    // Both pages offer the same two actions under different words and object names. Picking again
    // while a photo is there simply replaces it, so no separate path is needed for that.
    auto buttonRow = [this](const QString& cameraText, const char* cameraName, const QString& galleryText, const char* galleryName) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        MaterialButton* camera = outlinedButton(cameraText, "photo_camera", cameraName);
        connect(camera, &QAbstractButton::clicked, this, [this] { pickPhoto(PhotoFrom::camera); });
        MaterialButton* gallery = outlinedButton(galleryText, "photo_library", galleryName);
        connect(gallery, &QAbstractButton::clicked, this, [this] { pickPhoto(PhotoFrom::gallery); });
        row->addWidget(camera, 1);
        row->addWidget(gallery, 1);
        return row;
    };

    m_noPhotoPage = new QWidget;
    auto* none = new QVBoxLayout(m_noPhotoPage);
    none->setContentsMargins(0, 0, 0, 0);
    none->addLayout(buttonRow(QStringLiteral("Foto aufnehmen"), "expenseTakePhoto", QStringLiteral("Aus Galerie"), "expensePickImage"));
    none->addStretch(1);
    m_photoPages->addWidget(m_noPhotoPage);

    m_photoPage = new QWidget;
    auto* with = new QVBoxLayout(m_photoPage);
    with->setContentsMargins(0, 0, 0, 0);
    with->setSpacing(12);
    m_preview = new PhotoPreview;
    connect(m_preview->removeButton(), &QAbstractButton::clicked, this, [this] { removeImage(); });
    with->addWidget(m_preview);
    with->addLayout(buttonRow(QStringLiteral("Neu aufnehmen"), "expenseRetakePhoto", QStringLiteral("Anderes Bild"), "expenseOtherImage"));
    m_photoPages->addWidget(m_photoPage);
    return m_photoPages;
}

// Carries the fields to the widgets and changes none of them, so it may be called after any change
// and as often as needed. The photo and the submit button are left to renderPhoto() and
// renderSubmit().
void ExpensesScreen::render()
{
    m_pinPanel->setVisible(!m_pinVerified);
    m_form->setVisible(m_pinVerified);
    // m_pinStep calls render() through the callback given in the constructor, so the button is
    // locked and released without showPinDialog() touching it.
    const bool checking = m_pinStep.isBusy();
    m_pinButton->setEnabled(!checking);
    m_pinButton->setWorking(checking);
    m_verifiedName->setText(m_verifiedMember ? m_verifiedMember->fullName() : QStringLiteral("Benutzer"));

    for (MaterialButton* chip : m_categoryChips) {
        const bool chosen = chip->text() == m_category;
        chip->setVariant(chosen ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
        chip->setColorRole(chosen ? ColorRole::Accent : ColorRole::TextSecondary);
        chip->setForegroundRole(ColorRole::OnAccent);
        chip->setIconName(chosen ? QStringLiteral("check") : QString());
    }
    // Comparing doubles with == works because the rate is taken unchanged from this table or from
    // kDefaultTaxRate, never calculated.
    for (const auto& [label, rate] : expenses::taxChoices())
        if (rate == m_taxRate)
            m_taxButton->setText(label);
    for (ExpenseMethodTile* tile : m_methodTiles)
        tile->setSelected(m_paymentMethod && tile->method().id == *m_paymentMethod);
    // Warns only when there is something to choose from; for an empty list m_noMethods speaks
    // instead.
    m_methodWarning->setVisible(!m_paymentMethod && !m_paymentMethods.empty());
}

void ExpensesScreen::renderPaymentMethods(const std::vector<ExpensePaymentMethod>& methods)
{
    m_paymentMethods = methods;
    // The default is applied once in the life of the screen, with the first list that is not
    // empty. With methods A and B, B being the default, B starts out chosen. After a saved expense
    // the choice is empty, and loading the list again leaves it empty because m_defaultChosen
    // stays true.
    if (!m_defaultChosen && !methods.empty()) {
        m_defaultChosen = true;
        const auto preferred = std::find_if(methods.begin(), methods.end(), [](const ExpensePaymentMethod& m) { return m.isDefault; });
        // A choice already made is kept. If several methods are flagged as default the first one
        // counts, and if none is, nothing is chosen and the warning shows.
        if (preferred != methods.end() && !m_paymentMethod)
            m_paymentMethod = preferred->id;
    }
    auto* row = static_cast<QHBoxLayout*>(m_methodsRow->layout());
    syncTiles(m_methodTiles, methods,
              [this, row] {
                  auto* tile = new ExpenseMethodTile;
                  // The id is read from the tile at the moment of the click and not captured here,
                  // since a tile may be given another method when the list changes.
                  connect(tile, &QAbstractButton::clicked, this, [this, tile] { choosePaymentMethod(tile->method().id); });
                  row->addWidget(tile, 1);
                  return tile;
              },
              [](ExpenseMethodTile* tile, const ExpensePaymentMethod& method, size_t i) {
                  tile->setObjectName(QStringLiteral("expenseMethod-") + QString::number(i));
                  tile->setMethod(method);
              });
    m_methodsRow->setVisible(!methods.empty());
    m_noMethods->setVisible(methods.empty());
    render();
}

void ExpensesScreen::renderPhoto()
{
    if (m_receiptPhoto)
        m_preview->setDataUrl(*m_receiptPhoto);
    m_photoPages->setCurrentWidget(m_receiptPhoto ? m_photoPage : m_noPhotoPage);
    // The stack is as tall as the face it shows.
    m_noPhotoPage->setSizePolicy(QSizePolicy::Preferred, m_receiptPhoto ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    // A stacked widget takes its size from its largest page, hidden ones included. A page with the
    // vertical policy Ignored counts as having no height, so the 200 pixel preview leaves no gap
    // under the two buttons while there is no photo.
    m_photoPage->setSizePolicy(QSizePolicy::Preferred, m_receiptPhoto ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_photoPages->adjustSize();
    m_photoPages->updateGeometry();
}

void ExpensesScreen::renderSubmit()
{
    const bool saving = isSaving();
    m_submit->setEnabled(!saving);
    m_submit->setLoading(saving);
}

void ExpensesScreen::chooseCategory(const QString& category)
{
    if (category == m_category)
        return;
    m_category = category;
    render();
}

void ExpensesScreen::choosePaymentMethod(const QString& id)
{
    // Choosing the selected tile again leaves it selected; only expenseSaved() takes the choice
    // back to none.
    m_paymentMethod = id;
    render();
}

ScreenTask ExpensesScreen::chooseTaxRate()
{
    // Refers to a static table, so the reference is still valid when the coroutine resumes after
    // the menu.
    const auto& choices = expenses::taxChoices();
    QStringList labels;
    int current = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        labels << choices[i].first;
        if (choices[i].second == m_taxRate)
            current = int(i);
    }
    auto* menu = new ChoiceMenu(m_taxButton, labels, current);
    menu->setObjectName(QStringLiteral("expenseTaxMenu"));
    const int chosen = co_await menu->choose();
    // An index outside the table means no choice was made, and the rate stays as it was.
    if (chosen < 0 || chosen >= int(choices.size()))
        co_return;
    m_taxRate = choices[size_t(chosen)].second;
    render();
}

// Finds the signed-in member in freshly loaded staff, asks for the PIN if one is set, and then
// opens the form. Each early exit leaves m_pinVerified and m_verifiedMember untouched, so the
// cashier can simply try again.
ScreenTask ExpensesScreen::showPinDialog()
{
    // A second click during the step gets no hold and ends at once. The hold lives in the
    // coroutine, across the loading and the dialog, and each way out lets it go without further
    // code.
    const BusyHold busy = m_pinStep.hold();
    if (!busy)
        co_return;
    auto& container = state::container();
    const AuthState* auth = container.read(authStateProvider).valueOrNull();
    if (!auth || !auth->selectedStaffId || !auth->selectedBranchId) {
        showAppToast(this, QStringLiteral("Fehler bei PIN-Verifizierung: Nicht angemeldet"), ToastType::error);
        co_return;
    }
    // The member signed in on the till is looked up in the till's branch,
    // which may differ from the branch the expense is booked for.
    const QString staffId = *auth->selectedStaffId;
    // Both ids are copied before the first co_await: `auth` points into the provider's value,
    // which may change while the staff is loading.
    const QString branchKey = idKey(*auth->selectedBranchId);
    // Read afresh: a PIN set on the back end a minute ago counts.
    container.invalidate(staffProvider(branchKey));
    std::vector<StaffMember> staff;
    try {
        staff = co_await container.future(staffProvider(branchKey));
    } catch (const std::exception&) {
        showErrorToast(this, QStringLiteral("Fehler bei PIN-Verifizierung: "), std::current_exception(), lcExpenses);
        co_return;
    }
    const auto member = std::find_if(staff.begin(), staff.end(), [&](const StaffMember& m) { return m.id == staffId; });
    if (member == staff.end()) {
        lcExpenses(QStringLiteral("❌ PIN step: member ") + staffId + QStringLiteral(" is not in the staff of ") + branchKey);
        showAppToast(this, QStringLiteral("Fehler bei PIN-Verifizierung: Mitarbeiter nicht gefunden"), ToastType::error);
        co_return;
    }
    const StaffMember found = *member;
    // A missing and an empty PIN are treated alike: there is nothing to ask for, so the dialog is
    // left out. The member is still recorded, as the expense is booked under that name.
    if (!found.posPin || found.posPin->isEmpty()) {
        m_pinVerified = true;
        m_verifiedMember = found;
        render();
        showAppToast(this, QStringLiteral("Kein POS-PIN gesetzt – Sie können Ausgaben direkt erfassen."), ToastType::info);
        co_return;
    }
    if (!co_await StaffPinDialog::show(this, *found.posPin, found.fullName()))
        co_return;
    m_pinVerified = true;
    // Kept for submitExpense(), which passes it to expenseStaffName() to name the person who
    // books.
    m_verifiedMember = found;
    render();
    showAppToast(this, QStringLiteral("POS-PIN verifiziert – Sie können jetzt Ausgaben erfassen."), ToastType::success);
}

ScreenTask ExpensesScreen::pickPhoto(PhotoFrom from)
{
    // A gate of its own, so that camera and gallery cannot be opened at the same time, while the
    // PIN step is not affected.
    const BusyHold busy = m_picking.hold();
    if (!busy)
        co_return;
    const bool camera = from == PhotoFrom::camera;
    const std::shared_ptr<platform::ImagePicker> picker = state::container().read(imagePickerProvider);
    try {
        // Stays empty when the cashier takes or picks nothing. The method then ends without a
        // message, and a photo chosen earlier is kept.
        std::optional<QByteArray> bytes;
        if (camera) {
            bytes = co_await picker->takePhoto(this, kReceiptPhoto);
        } else {
            const std::vector<platform::PickedImage> chosen = co_await picker->pickImages(this, kReceiptPhoto, platform::PickCount::one);
            if (!chosen.empty())
                bytes = picker->read(chosen.front());
        }
        if (!bytes)
            co_return;
        // The same text feeds the preview and goes into the request as "receiptImageUrl". It is
        // assigned inside the try, so a failed conversion is reported like a failed pick and the
        // earlier photo stays.
        m_receiptPhoto = imageDataUrl(*bytes, kReceiptPhoto);
    } catch (const std::exception&) {
        showErrorToast(this, camera ? QStringLiteral("Fehler beim Aufnehmen: ") : QStringLiteral("Fehler beim Auswählen: "),
                       std::current_exception(), lcExpenses);
        co_return;
    }
    renderPhoto();
    showAppToast(this, camera ? QStringLiteral("Foto aufgenommen") : QStringLiteral("Bild ausgewählt"), ToastType::success);
}

void ExpensesScreen::removeImage()
{
    m_receiptPhoto.reset();
    renderPhoto();
}

// Runs through its checks in order and returns at the first that fails, with the input left in
// place. The two text fields are judged together before the first return, so both can show their
// error after one click.
void ExpensesScreen::submitExpense()
{
    const QString description = m_description->text();
    const QString amountText = m_amount->text();
    const std::optional<QString> descriptionError = expenses::descriptionError(description);
    const std::optional<QString> amountError = expenses::amountError(amountText);
    // An empty text takes away the error of an earlier attempt once the field is in order.
    m_description->setErrorText(descriptionError.value_or(QString()));
    m_amount->setErrorText(amountError.value_or(QString()));
    if (descriptionError || amountError)
        return;
    if (!m_pinVerified) {
        showAppToast(this, QStringLiteral("Bitte zuerst PIN verifizieren"), ToastType::error);
        return;
    }
    // No message is needed here, because the button already shows the running request.
    if (isSaving())
        return;
    auto& container = state::container();
    const AuthState* auth = container.read(authStateProvider).valueOrNull();
    if (!auth || !auth->user) {
        showAppToast(this, QStringLiteral("Fehler beim Speichern: Nicht angemeldet"), ToastType::error);
        return;
    }
    if (!m_paymentMethod) {
        showAppToast(this, QStringLiteral("Bitte Zahlungsart auswählen"), ToastType::error);
        return;
    }
    // Both dereferences rest on the checks above: amountError() passed for this same text, so
    // "12,50" is certain to give 1250, and m_paymentMethod is set. The entry is a snapshot; typing
    // while the request runs does not change what is sent.
    const expenses::ExpenseEntry entry{.description = description,
                                       .category = m_category,
                                       .amountCents = *expenses::parseAmountCents(amountText),
                                       .taxRate = m_taxRate,
                                       .paymentMethod = *m_paymentMethod,
                                       .supplier = m_supplier->text(),
                                       .invoiceNumber = m_invoiceNumber->text(),
                                       .notes = m_notes->toPlainText(),
                                       .branchId = m_branchId,
                                       .staffName = expenses::expenseStaffName(m_verifiedMember, *auth->user),
                                       .receiptImageUrl = m_receiptPhoto};
    json::Object body = expenses::expenseBody(entry, platform::clock().now());
    // The lambda captures locals by reference and moves the body out, so it must be called at most
    // once and before this method returns. The coroutine it starts owns its arguments and may go
    // on longer.
    m_runs->start(runKey(),
                  [&] {
                      return submitExpenseRun(container.read(apiClientProvider), std::move(body),
                                              ScreenLink<ExpensesScreen>(this, m_runs));
                  },
                  "ExpensesScreen");
}

// Called by the run after a success. Takes the form back to its starting state, apart from the
// loaded payment methods and m_defaultChosen. The submit button is not touched, as it follows
// runningChanged.
void ExpensesScreen::expenseSaved()
{
    m_description->setText(QString());
    m_amount->setText(QString());
    m_supplier->setText(QString());
    m_invoiceNumber->setText(QString());
    m_notes->clear();
    m_description->setErrorText(QString());
    m_amount->setErrorText(QString());
    // One PIN confirmation covers one expense: with both fields cleared, render() hides the form
    // and shows the PIN panel again.
    m_pinVerified = false;
    m_verifiedMember.reset();
    m_category = expenses::categories().constFirst();
    m_paymentMethod.reset();   // chosen anew for every expense, also when the list has a default
    m_taxRate = expenses::kDefaultTaxRate;
    m_receiptPhoto.reset();
    // Needed besides render(), which does not deal with the photo; without it the old receipt
    // would still show for the next expense.
    renderPhoto();
    render();
}

}  // namespace vpos
