/*
 * Asks the waiter for what a product needs before it goes into the cart: sides, a quantity or a
 * free price. Each dialog keeps its input in members, and its render(), where it has one, brings
 * the widgets in line with them after a change. Confirming stores m_result and then calls
 * done(Accepted), while cancelling leaves m_result empty. The static pick() and ask() coroutines
 * open a dialog, copy m_result when it finishes and return it, so an empty optional means that
 * nothing was chosen. Both side pickers share one frame, which supplies header, scrolling list,
 * notes, total and buttons.
 */
#include "features/order/widgets/order_dialogs.h"

#include "core/utils/currency_format.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vpos {

namespace {

// A label with an object name, a pixel size and a theme role for its colour. Without a parent it
// must go into a layout that takes it over.
QLabel* text(const QString& t, const char* name, ColorRole role, int px, QFont::Weight weight = QFont::Normal,
             QWidget* parent = nullptr)
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

// An empty short label counts as none, so the title is never blank merely because the field is
// set.
QString titleOf(const Product& p) { return p.shortLabel && !p.shortLabel->isEmpty() ? *p.shortLabel : p.name; }

QPlainTextEdit* notesField(const QString& hint, int lines, QWidget* parent = nullptr)
{
    auto* notes = new QPlainTextEdit(parent);
    notes->setObjectName(QStringLiteral("pickerNotes"));
    notes->setPlaceholderText(hint);
    notes->setTabChangesFocus(true);
    const int lineHeight = notes->fontMetrics().lineSpacing();
    // The height follows the font: two lines at a spacing of 18 give 2 * 18 + 22 = 58.
    notes->setFixedHeight(lines * lineHeight + 22);
    return notes;
}

// A box in a colour: the header of the pickers (primary at 10 %), a tag.
class Tinted : public QWidget {
public:
    // The colours are functions called at each paint, so a change of theme or state needs no more
    // than update(). Whatever they capture must live as long as the widget. Without a border
    // function no outline is drawn.
    Tinted(std::function<QColor()> fill, std::function<QColor()> border = {}, int radius = 0, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1 wide outline on whole pixels, which keeps its straight
        // edges sharp.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(path, m_fill());
        if (m_border) {
            p.setPen(QPen(m_border(), 1));
            p.drawPath(path);
        }
    }

private:
    std::function<QColor()> m_fill;
    std::function<QColor()> m_border;
    int m_radius;
};

// Replaces the colour's alpha with the given one, whatever it was before.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QString signedPrice(double amount) { return formatSignedCurrency(amount); }

}  // namespace

// --- the frame of the pickers ------------------------------------------------

SidePickerDialog::SidePickerDialog(QWidget* context, const Product& product) : OverlayDialog(context)
{
    setCardWidth(600);
    // The card's own padding is removed so that the tinted header reaches its edges; header, list
    // and footer bring their own margins.
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    // Made inside their parents, from the card down (a widget moved into a
    // parent later takes the style anew, and with it all it holds).
    QWidget* const frame = card();

    auto* header = new Tinted([] { return alpha(theme::color(ColorRole::Primary), 0.1); }, {}, 0, frame);
    header->setObjectName(QStringLiteral("pickerHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 16, 12, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(titleOf(product), "pickerTitle", ColorRole::Text, 20, QFont::Bold, header));
    titles->addWidget(text(QStringLiteral("Beilagen auswählen"), "pickerSubtitle", ColorRole::TextMuted, 14, QFont::Normal, header));
    headerRow->addLayout(titles, 1);
    auto* close = new MaterialButton({}, header);
    close->setObjectName(QStringLiteral("pickerClose"));
    close->setVariant(MaterialButton::Variant::Text);
    close->setIconName(QStringLiteral("close"));
    close->setColorRole(ColorRole::Text);
    close->setFixedSize(48, 48);
    connect(close, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    headerRow->addWidget(close, 0, Qt::AlignTop);
    body()->addWidget(header);

    m_scroll = new QScrollArea(frame);
    m_scroll->setObjectName(QStringLiteral("pickerScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pickerList"));
    m_scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    // A layout of its own inside the column, so that the derived dialogs can append their choices
    // later and still have them appear above the notes field.
    m_list = new QVBoxLayout;
    m_list->setSpacing(12);
    column->addLayout(m_list);
    column->addWidget(
        text(QStringLiteral("Notizen (optional)"), "pickerNotesLabel", ColorRole::TextSecondary, 14, QFont::Medium, content));
    m_notes = notesField(QStringLiteral("z.B. ohne Zwiebeln"), 2, content);
    column->addWidget(m_notes);
    // Takes up spare height when the content is shorter than the list area, so the rows keep their
    // natural spacing.
    column->addStretch(1);
    body()->addWidget(m_scroll, 1);

    auto* footer = new QWidget(frame);
    footer->setObjectName(QStringLiteral("pickerFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 12, 20, 16);
    footerRow->setSpacing(12);
    auto* totalBox = new Tinted([] { return theme::color(ColorRole::SurfaceVariant); }, {}, 12, footer);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(16, 8, 16, 8);
    // Empty until the derived dialog's first render() writes the total.
    m_total = text(QString(), "pickerTotal", ColorRole::Text, 22, QFont::Bold, totalBox);
    totalRow->addWidget(m_total);
    footerRow->addWidget(totalBox);
    footerRow->addStretch(1);
    auto* cancel = new MaterialButton(QStringLiteral("Abbrechen"), footer);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setVariant(MaterialButton::Variant::Outlined);
    cancel->setColorRole(ColorRole::Text);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    m_confirm = new MaterialButton(QStringLiteral("Hinzufügen"), footer);
    m_confirm->setObjectName(QStringLiteral("pickerConfirm"));
    m_confirm->setIconName(QStringLiteral("add_shopping_cart"));
    m_confirm->setColor(material::green(600));
    // Goes through a lambda to confirm(), which the derived dialog defines, so one button serves
    // both pickers.
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { confirm(); });
    footerRow->addWidget(cancel);
    footerRow->addWidget(m_confirm);
    body()->addWidget(footer);
}

void SidePickerDialog::place()
{
    // The list grows with its content up to a card 700 high (less in a small window).
    QWidget* window = host();
    if (window) {
        // In a window 800 high the limit is min(700, 768) = 700; in one 500 high it is 468, which
        // leaves 32 for the space around the card.
        const int limit = std::min(700, window->height() - 32);
        // What the rest of the card takes: its height less the list's share as
        // the card's layout counts it now (the list's height once it is fixed;
        // its own size hint stops at a few hundred pixels and would make each
        // placing undo the one before).
        QLayoutItem* list = body()->itemAt(body()->indexOf(m_scroll));
        const int others = card()->sizeHint().height() - (list ? list->sizeHint().height() : m_scroll->height());
        const int wanted = m_scroll->widget()->sizeHint().height();
        // If the rest takes 200 of a limit of 700, content of 900 gets 500 and scrolls, while
        // content of 300 gets its 300. The upper bound is itself held at 80 or more, because
        // std::clamp needs a lower bound that does not exceed the upper one.
        const int h = std::clamp(wanted, 80, std::max(80, limit - others));
        // Setting the height again would start another layout pass, so it is skipped when both the
        // actual and the fixed height already match.
        if (m_scroll->height() != h || m_scroll->minimumHeight() != h)
            m_scroll->setFixedHeight(h);
    }
    // Comes last so that the base places the card with the list height just set.
    OverlayDialog::place();
}

// --- the side-group picker -----------------------------------------------------

struct SideGroupSelectionDialog::SideRow {
    // Handed out by m_selection and kept for the life of the row, so the sides in m_selection must
    // not be replaced while the dialog exists.
    const Side* side = nullptr;
    QCheckBox* box = nullptr;
    // Stays null, like panel, for a side without options; render() checks both before use.
    QToolButton* chevron = nullptr;
    QWidget* panel = nullptr;
    // Option ids with their boxes. Empty until the side is first opened, which is also how
    // render() knows that they still have to be made.
    std::vector<std::pair<QString, QCheckBox*>> options;
    // No value means that the icon must be set at the next render, whatever the state.
    std::optional<bool> shownExpanded;  // what the chevron shows
};

struct SideGroupSelectionDialog::GroupCard {
    // The dialog's own copy of the group, used by render() for its limits and its id.
    SideGroup group;
    Tinted* frame = nullptr;
    QLabel* badge = nullptr;
    QToolButton* chevron = nullptr;
    QWidget* rows = nullptr;
    std::vector<SideRow> sides;
    bool invalid = false;
    std::optional<bool> shownOpen;  // what the chevron shows
    // An invalid colour, as at the start and after a theme change, differs from every badge colour
    // and so forces a new style sheet.
    QColor badgeColor;
};

// Defined here, where SideRow and GroupCard are complete types, because destroying the owned cards
// needs their full definitions.
SideGroupSelectionDialog::~SideGroupSelectionDialog() = default;

SideGroupSelectionDialog::SideGroupSelectionDialog(QWidget* context, const Product& product, std::vector<Side> allSides)
    : SidePickerDialog(context, product), m_selection(product, std::move(allSides))
{
    setObjectName(QStringLiteral("sideGroupPicker"));
    // As in the frame: every widget made inside its parent.
    QWidget* const listWidget = list()->parentWidget();
    for (const SideGroup& group : m_selection.groups()) {
        // Allocated on its own because the border function below captures its address; the card
        // must not move when m_cards grows.
        auto card = std::make_unique<GroupCard>();
        card->group = group;
        GroupCard* c = card.get();
        c->frame = new Tinted([] { return theme::color(ColorRole::Card); },
                              [c] { return c->invalid ? alpha(material::orange(), 0.6) : theme::color(ColorRole::Divider); }, 12,
                              listWidget);
        c->frame->setObjectName(QStringLiteral("group-") + group.id);
        auto* column = new QVBoxLayout(c->frame);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(6);

        // The whole header line is one button that holds a layout of labels, so a tap anywhere
        // along it opens or closes the group.
        auto* head = new QToolButton(c->frame);
        head->setObjectName(QStringLiteral("groupHead-") + group.id);
        head->setAutoRaise(true);
        head->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 4, 0, 4);
        const QString tag = order::SideGroupSelection::groupTag(group);
        // The tag text decides colour and icon: "Pflicht" is orange, "Gratis" green, and any other
        // tag blue. The box uses a faint tint of the colour, the text and icon a darker shade of
        // it.
        const QColor tagColor = tag == QLatin1String("Pflicht")  ? material::orange()
                                : tag == QLatin1String("Gratis") ? material::green()
                                                                 : material::blue();
        auto* tagBox = new Tinted([tagColor] { return alpha(tagColor, 0.15); }, [tagColor] { return alpha(tagColor, 0.4); }, 8, head);
        auto* tagRow = new QHBoxLayout(tagBox);
        tagRow->setContentsMargins(8, 3, 8, 3);
        tagRow->setSpacing(4);
        const QColor tagText = tag == QLatin1String("Pflicht")  ? material::orange(700)
                               : tag == QLatin1String("Gratis") ? material::green(700)
                                                                : material::blue(700);
        auto* tagIcon = new QLabel(tagBox);
        tagIcon->setPixmap(icons::pixmap(tag == QLatin1String("Pflicht")  ? "priority_high"
                                         : tag == QLatin1String("Gratis") ? "redeem"
                                                                          : "tune",
                                         tagText, 14));
        auto* tagLabel = text(tag, "groupTag", ColorRole::Text, 12, QFont::Bold, tagBox);
        tagLabel->setStyleSheet(QStringLiteral("color: %1;").arg(tagText.name()));
        tagRow->addWidget(tagIcon);
        tagRow->addWidget(tagLabel);
        headRow->addWidget(tagBox, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(text(group.name, "groupName", ColorRole::Text, 16, QFont::Bold, head));
        names->addWidget(text(order::SideGroupSelection::groupDescription(group), "groupDescription", ColorRole::TextMuted, 12,
                              QFont::Normal, head));
        headRow->addLayout(names, 1);
        c->badge = text(QString(), "groupBadge", ColorRole::Text, 13, QFont::Bold, head);
        c->badge->setObjectName(QStringLiteral("groupBadge-") + group.id);
        // A count such as "2/3" has no meaning for a group without an upper limit, so its badge is
        // hidden for good; render() still updates its text.
        c->badge->setVisible(!group.hasNoUpperLimit());
        headRow->addWidget(c->badge);
        c->chevron = new QToolButton(head);
        c->chevron->setAutoRaise(true);
        // Purely an indicator: it lets clicks through to the header button, which does the
        // toggling. Otherwise a tap on the arrow would do nothing.
        c->chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->chevron->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
        headRow->addWidget(c->chevron);
        head->setMinimumHeight(52);
        // The id is captured by value, since the handler runs long after the loop's reference has
        // ended.
        connect(head, &QToolButton::clicked, this, [this, id = group.id] {
            m_selection.toggleGroupExpanded(id);
            render();
        });
        column->addWidget(head);

        c->rows = new QWidget(c->frame);
        auto* rows = new QVBoxLayout(c->rows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        auto* rule = new Tinted([] { return theme::color(ColorRole::Divider); }, {}, 0, c->rows);
        rule->setFixedHeight(1);
        rows->addWidget(rule);
        for (const Side* side : m_selection.sidesOf(group)) {
            SideRow row;
            row.side = side;
            auto* line = new QHBoxLayout;
            line->setSpacing(4);
            row.box = new QCheckBox(side->name, c->rows);
            // Group and side ids are joined so that a side offered in two groups gets a different
            // name in each.
            row.box->setObjectName(QStringLiteral("side-") + group.id + QLatin1Char('|') + side->id);
            row.box->setMinimumHeight(theme::kTouchTarget);
            // Uses clicked, which a setChecked() from code does not emit, so render() can set the
            // boxes without starting this handler again. The tick made by the click is
            // provisional: render() then sets the box to what m_selection holds.
            connect(row.box, &QCheckBox::clicked, this, [this, gid = group.id, sid = side->id] {
                m_selection.toggleSide(gid, sid);
                render();
            });
            line->addWidget(row.box);
            // Only a side with options opens and closes them.
            if (side->hasSubOptions()) {
                row.chevron = new QToolButton(c->rows);
                row.chevron->setAutoRaise(true);
                row.chevron->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
                row.chevron->setObjectName(QStringLiteral("sideOptions-") + group.id + QLatin1Char('|') + side->id);
                connect(row.chevron, &QToolButton::clicked, this, [this, gid = group.id, sid = side->id] {
                    m_selection.toggleSideExpanded(gid, sid);
                    render();
                });
                line->addWidget(row.chevron);
            }
            line->addStretch(1);
            rows->addLayout(line);
            // A side at no extra charge gets no price line; a negative price does get one.
            if (side->price != 0) {
                auto* price = text(signedPrice(side->price), "sidePrice", ColorRole::TextMuted, 13, QFont::Normal, c->rows);
                price->setContentsMargins(32, 0, 0, 4);
                rows->addWidget(price);
            }
            if (side->hasSubOptions()) {
                // Its options are made when it first opens (fillOptions).
                row.panel = new QWidget(c->rows);
                auto* panel = new QVBoxLayout(row.panel);
                panel->setContentsMargins(32, 0, 0, 6);
                panel->setSpacing(0);
                // Starts hidden; render() shows it once the side is both ticked and expanded.
                row.panel->hide();
                rows->addWidget(row.panel);
            }
            c->sides.push_back(std::move(row));
        }
        column->addWidget(c->rows);
        list()->addWidget(c->frame);
        m_cards.push_back(std::move(card));
    }
    // Icons and style sheets carry fixed colours from the moment they were set. Forgetting what
    // was shown last makes the render() below set them all again.
    theme::onChange(this, [this] {
        // The chevrons and badges take the new theme's colours.
        for (auto& card : m_cards) {
            card->shownOpen.reset();
            card->badgeColor = QColor();
            card->frame->update();
            for (SideRow& row : card->sides)
                row.shownExpanded.reset();
        }
        render();
    });
    render();
}

// Brings every widget in line with m_selection, and is called after each toggle. The handlers
// change the model and leave the widgets to this method, since one choice can alter ticks, enabled
// states and totals elsewhere.
void SideGroupSelectionDialog::render()
{
    // A new icon or style sheet lays the whole card out anew: only what changed gets one.
    const auto chevron = [](bool open, int size) {
        return icons::icon(open ? "expand_less" : "expand_more", theme::color(ColorRole::Icon), size);
    };
    for (auto& card : m_cards) {
        const SideGroup& g = card->group;
        const int n = int(m_selection.chosen(g.id).size());
        const bool valid = m_selection.isDisplayValid(g);
        // Only a required group can be marked invalid; an optional one keeps the normal border.
        if (const bool invalid = g.required && !valid; invalid != card->invalid) {
            card->invalid = invalid;
            card->frame->update();  // its border
        }
        card->badge->setText(QString::number(n) + QLatin1Char('/') + QString::number(g.maxSelect));
        // A full group is green even before validity is looked at. With a maximum of 3, "3/3" is
        // green; "1/3" is orange if the group is required and not yet valid, and muted otherwise.
        const QColor badge = n >= g.maxSelect ? material::green(700)
                             : (g.required && !valid) ? material::orange(800)
                                                      : theme::color(ColorRole::TextMuted);
        if (badge != card->badgeColor) {
            card->badgeColor = badge;
            card->badge->setStyleSheet(QStringLiteral("color: %1;").arg(badge.name()));
        }
        const bool open = m_selection.isGroupExpanded(g.id);
        // An optional without a value is unequal to both true and false, so the first render sets
        // an icon in either state.
        if (card->shownOpen != open) {
            card->shownOpen = open;
            card->chevron->setIcon(chevron(open, 24));
        }
        card->rows->setVisible(open);
        for (SideRow& row : card->sides) {
            const bool chosen = m_selection.isChosen(g.id, row.side->id);
            row.box->setChecked(chosen);
            row.box->setEnabled(m_selection.isSideEnabled(g, row.side->id));
            const bool expanded = m_selection.isSideExpanded(g.id, row.side->id);
            if (row.chevron) {
                row.chevron->setVisible(chosen);
                if (row.shownExpanded != expanded) {
                    row.shownExpanded = expanded;
                    row.chevron->setIcon(chevron(expanded, 22));
                }
            }
            if (row.panel) {
                // The expanded state alone is not enough: unticking a side hides its options even
                // if m_selection still reports it as expanded.
                const bool shown = chosen && expanded;
                // Made before the loop below, so the new boxes get their ticks and enabled states
                // in this same pass.
                if (shown && row.options.empty())
                    fillOptions(g.id, row);
                row.panel->setVisible(shown);
            }
            for (auto& [optionId, box] : row.options) {
                box->setChecked(m_selection.chosenSubOptions(g.id, row.side->id).contains(optionId));
                box->setEnabled(m_selection.isSubOptionEnabled(g.id, *row.side, optionId));
            }
        }
    }
    totalLabel()->setText(formatCurrency(m_selection.totalPrice()));
    confirmButton()->setEnabled(m_selection.canConfirm());
    // The constructor also renders, before the dialog is open, and must not place it then. Once it
    // is open, shown or hidden rows change the content's height, so the card is measured again.
    if (isOpen())
        place();
}

// Makes the option boxes of one side. The row must have a panel, which it gets only if the side
// has options. It must run once per row, because a second call would add every box again; render()
// ensures this by checking that options is empty.
void SideGroupSelectionDialog::fillOptions(const QString& groupId, SideRow& row)
{
    auto* panel = static_cast<QVBoxLayout*>(row.panel->layout());
    const Side& side = *row.side;
    panel->addWidget(text(QStringLiteral("Optionen:"), "subOptionsLabel", ColorRole::TextSecondary, 13, QFont::Medium, row.panel));
    for (const SideSubOption& option : *side.subOptions) {
        auto* box = new QCheckBox(option.name, row.panel);
        box->setObjectName(QStringLiteral("subOption-") + side.id + QLatin1Char('|') + option.id);
        box->setMinimumHeight(theme::kTouchTarget);
        // Captures ids and not the row, so the handler does not depend on where the row is stored.
        connect(box, &QCheckBox::clicked, this, [this, gid = groupId, sid = side.id, oid = option.id] {
            m_selection.toggleSubOption(gid, sid, oid);
            render();
        });
        panel->addWidget(box);
        // A missing modifier and one of 0 both mean no surcharge, so neither gets a price line.
        if (option.priceModifier && *option.priceModifier != 0) {
            auto* price = text(signedPrice(*option.priceModifier), "subOptionPrice", ColorRole::TextMuted, 12, QFont::Normal, row.panel);
            price->setContentsMargins(28, 0, 0, 2);
            panel->addWidget(price);
        }
        row.options.emplace_back(option.id, box);
    }
}

void SideGroupSelectionDialog::confirm()
{
    // The button is already disabled in this state; the check also covers a call by another route.
    if (!m_selection.canConfirm())
        return;
    // Set before done(), because the handler in pick() reads m_result when the dialog reports that
    // it has finished.
    m_result = order::SidePickerResult{m_selection.resultSides(), order::trimmedNote(notes()->toPlainText())};
    done(Accepted);
}

// Product and sides are taken by value: the coroutine is suspended while the dialog is open, and
// references could outlive what the caller passed.
QCoro::Task<std::optional<order::SidePickerResult>> SideGroupSelectionDialog::pick(QWidget* context, Product product,
                                                                                 std::vector<Side> allSides)
{
    auto* dialog = new SideGroupSelectionDialog(context, product, std::move(allSides));
    auto result = std::make_shared<std::optional<order::SidePickerResult>>();
    // The result is copied out as the dialog finishes, into storage shared with the coroutine.
    // Reading it after exec() therefore does not touch the dialog, which may be gone by then.
    connect(dialog, &Overlay::finished, dialog, [dialog, result](int) { *result = dialog->m_result; });
    co_await dialog->exec();
    co_return *result;
}

// --- the simple sides picker -----------------------------------------------------

SidesSelectionDialog::SidesSelectionDialog(QWidget* context, const Product& product, std::vector<Side> offeredSides)
    : SidePickerDialog(context, product), m_product(product), m_offered(std::move(offeredSides))
{
    setObjectName(QStringLiteral("sidesPicker"));
    for (const Side& side : m_offered) {
        auto* box = new QCheckBox(side.name);
        box->setObjectName(QStringLiteral("side-") + side.id);
        box->setMinimumHeight(theme::kTouchTarget);
        connect(box, &QCheckBox::clicked, this, [this, id = side.id](bool checked) {
            // The check keeps an id from entering the list twice. Unlike the group picker, this
            // dialog lets the box hold the tick and merely records it.
            if (checked && !m_selectedIds.contains(id))
                m_selectedIds.append(id);
            else if (!checked)
                m_selectedIds.removeAll(id);
            render();
        });
        list()->addWidget(box);
        if (side.price != 0) {
            auto* price = text(signedPrice(side.price), "sidePrice", ColorRole::TextMuted, 13);
            price->setContentsMargins(32, 0, 0, 4);
            list()->addWidget(price);
        }
    }
    render();
}

// Walks the offered sides, not the ids, so the result keeps the order of the offer: with A, B and
// C offered, ticking C and then A gives A, C.
std::vector<Side> SidesSelectionDialog::ticked() const
{
    std::vector<Side> sides;
    for (const Side& s : m_offered) {
        if (m_selectedIds.contains(s.id))
            sides.push_back(s);
    }
    return sides;
}

void SidesSelectionDialog::render()
{
    totalLabel()->setText(formatCurrency(order::simpleSidesTotal(m_product, ticked())));
}

// Nothing has to be ticked: confirming without a choice returns an accepted result with no sides,
// which a caller can tell from the empty optional of a cancelled dialog.
void SidesSelectionDialog::confirm()
{
    m_result = order::SidePickerResult{ticked(), order::trimmedNote(notes()->toPlainText())};
    done(Accepted);
}

QCoro::Task<std::optional<order::SidePickerResult>> SidesSelectionDialog::pick(QWidget* context, Product product,
                                                                             std::vector<Side> offered)
{
    auto* dialog = new SidesSelectionDialog(context, product, std::move(offered));
    auto result = std::make_shared<std::optional<order::SidePickerResult>>();
    connect(dialog, &Overlay::finished, dialog, [dialog, result](int) { *result = dialog->m_result; });
    co_await dialog->exec();
    co_return *result;
}

// --- the quantity keypad -------------------------------------------------------------

QuantityDialog::QuantityDialog(QWidget* context, const Product& product) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("quantityDialog"));
    setCardWidth(340);
    body()->addWidget(text(titleOf(product), "quantityTitle", ColorRole::Text, 20, QFont::Bold));
    body()->addWidget(text(QStringLiteral("Anzahl:"), "quantityLabel", ColorRole::TextSecondary, 14));
    auto* display = new Tinted([] { return theme::color(ColorRole::FieldFill); }, [] { return theme::color(ColorRole::FieldBorder); }, 8);
    auto* displayRow = new QHBoxLayout(display);
    m_display = text(QString(), "quantityDisplay", ColorRole::Text, 34, QFont::Bold);
    m_display->setAlignment(Qt::AlignCenter);
    displayRow->addWidget(m_display);
    body()->addWidget(display);

    auto* keys = new QGridLayout;
    keys->setSpacing(8);
    const QStringList labels{"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", QStringLiteral("⌫")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* key = new MaterialButton(labels[i]);
        key->setObjectName(QStringLiteral("key-") + labels[i]);
        key->setVariant(MaterialButton::Variant::Outlined);
        key->setColorRole(ColorRole::Text);
        key->setFontPixelSize(22);
        key->setFontWeight(QFont::Bold);
        key->setFixedHeight(54);
        connect(key, &QAbstractButton::clicked, this, [this, k = labels[i]] { press(k); });
        // Three keys to a row: "5" at index 4 lands in row 1, column 1, and "0" at index 10 in row
        // 3, column 1, between "C" and the delete key.
        keys->addWidget(key, i / 3, i % 3);
    }
    body()->addLayout(keys);
    body()->addWidget(text(QStringLiteral("Notiz (optional)"), "quantityNoteLabel", ColorRole::TextSecondary, 14));
    m_note = notesField(QStringLiteral("z.B. ohne Zwiebeln"), 2);
    // Replaces the name given by notesField(), which is the one used in the side pickers.
    m_note->setObjectName(QStringLiteral("quantityNote"));
    body()->addWidget(m_note);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new MaterialButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("quantityCancel"));
    cancel->setVariant(MaterialButton::Variant::Text);
    cancel->setColorRole(ColorRole::Text);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    auto* add = new MaterialButton(QStringLiteral("Hinzufügen"));
    add->setObjectName(QStringLiteral("quantityAdd"));
    connect(add, &QAbstractButton::clicked, this, &QuantityDialog::submit);
    actions->addWidget(cancel);
    actions->addWidget(add);
    body()->addLayout(actions);
    theme::onChange(this, [this] { render(); });
    render();
}

// Applies one key to the typed text. The number itself is worked out in submit(), so leading zeros
// may stand in the entry for now.
void QuantityDialog::press(const QString& key)
{
    if (key == QLatin1String("C"))
        m_entry.clear();
    else if (key == QStringLiteral("⌫"))
        m_entry.chop(1);
    else if (key.size() == 1 && key.front().isDigit())
        m_entry = (m_entry + key).left(4);
    render();
}

void QuantityDialog::setNote(const QString& note) { m_note->setPlainText(note); }

void QuantityDialog::submit()
{
    // Leading zeros drop out here, so "007" gives 7. An empty entry and "0000" both give 0, and
    // the dialog then stays open without a message.
    const int quantity = m_entry.isEmpty() ? 0 : m_entry.toInt();
    if (quantity <= 0)
        return;
    m_result = QuantityEntry{quantity, m_note->toPlainText().trimmed()};
    done(Accepted);
}

void QuantityDialog::render()
{
    m_display->setText(m_entry.isEmpty() ? QStringLiteral("Anzahl") : m_entry);
    // While nothing is typed the display shows a prompt in the hint colour, so the role has to
    // change together with the text.
    theme::setTextRole(m_display, m_entry.isEmpty() ? ColorRole::TextHint : ColorRole::Text);
}

// Works as the side pickers' pick() does: the product is held by value during the wait, and the
// entry is copied out when the dialog finishes.
QCoro::Task<std::optional<QuantityEntry>> QuantityDialog::ask(QWidget* context, Product product)
{
    auto* dialog = new QuantityDialog(context, product);
    auto result = std::make_shared<std::optional<QuantityEntry>>();
    connect(dialog, &Overlay::finished, dialog, [dialog, result](int) { *result = dialog->m_result; });
    co_await dialog->exec();
    co_return *result;
}

// --- the flexible price -------------------------------------------------------------

FlexiblePriceDialog::FlexiblePriceDialog(QWidget* context, const Product& product) : OverlayDialog(context), m_screen(context)
{
    setObjectName(QStringLiteral("flexiblePriceDialog"));
    setCardWidth(380);
    body()->addWidget(text(titleOf(product), "flexibleTitle", ColorRole::Text, 20, QFont::Bold));
    body()->addWidget(text(QStringLiteral("Preis (€)"), "flexiblePriceLabel", ColorRole::TextSecondary, 14));
    m_price = new QLineEdit;
    m_price->setObjectName(QStringLiteral("flexiblePrice"));
    m_price->setPlaceholderText(QStringLiteral("z.B. 12.00"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_price->setMinimumHeight(48);
    body()->addWidget(m_price);
    body()->addWidget(text(QStringLiteral("Bezeichnung *"), "flexibleLabelLabel", ColorRole::TextSecondary, 14));
    // Unlike the notes in the other dialogs this text is required; submit() refuses a blank one.
    m_label = notesField(QStringLiteral("z.B. Tagesteller"), 2);
    m_label->setObjectName(QStringLiteral("flexibleLabel"));
    body()->addWidget(m_label);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new MaterialButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("flexibleCancel"));
    cancel->setVariant(MaterialButton::Variant::Text);
    cancel->setColorRole(ColorRole::Text);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    auto* add = new MaterialButton(QStringLiteral("Hinzufügen"));
    add->setObjectName(QStringLiteral("flexibleAdd"));
    connect(add, &QAbstractButton::clicked, this, &FlexiblePriceDialog::submit);
    actions->addWidget(cancel);
    actions->addWidget(add);
    body()->addLayout(actions);
    // Waits for the overlay to open, since a widget that is not yet visible cannot take the
    // keyboard focus at once.
    connect(this, &Overlay::opened, m_price, [this] { m_price->setFocus(); });
}

// Reads a price with either a comma or a point as decimal mark: "12,50" and "12.50" both give
// 12.5. Thousands separators are not understood: "1.234,50" becomes "1.234.50" and is refused. The
// value is not rounded.
std::optional<double> FlexiblePriceDialog::parsePrice(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

void FlexiblePriceDialog::setPriceText(const QString& text) { m_price->setText(text); }
void FlexiblePriceDialog::setLabelText(const QString& text) { m_label->setPlainText(text); }

void FlexiblePriceDialog::submit()
{
    auto warn = [this](const QString& message) {
        SnackBar bar;
        bar.text = message;
        bar.background = material::red();
        bar.duration = std::chrono::milliseconds(4000);
        bar.objectName = QStringLiteral("orderNotice");
        // The notice goes to the snack bar host of the screen that opened the dialog, or to the
        // dialog's own if there is no such screen.
        SnackBarHost::of(m_screen ? m_screen : this)->show(std::move(bar));
    };
    // The price is checked before the label, so with both wrong only the price notice appears.
    // Either failure leaves the dialog open with the input kept.
    const std::optional<double> price = parsePrice(m_price->text());
    if (!price) {
        warn(QStringLiteral("Bitte einen gültigen Preis eingeben."));
        return;
    }
    // Trimmed first, so a label of nothing but spaces or line breaks counts as empty.
    const QString label = m_label->toPlainText().trimmed();
    if (label.isEmpty()) {
        warn(QStringLiteral("Bitte eine Bezeichnung eingeben (z.B. den Artikelnamen)."));
        return;
    }
    // Stored ahead of done(), since ask() copies m_result from the finished handler.
    m_result = FlexiblePriceResult{*price, label};
    done(Accepted);
}

QCoro::Task<std::optional<FlexiblePriceResult>> FlexiblePriceDialog::ask(QWidget* context, Product product)
{
    auto* dialog = new FlexiblePriceDialog(context, product);
    auto result = std::make_shared<std::optional<FlexiblePriceResult>>();
    connect(dialog, &Overlay::finished, dialog, [dialog, result](int) { *result = dialog->m_result; });
    co_await dialog->exec();
    co_return *result;
}

}  // namespace vpos
