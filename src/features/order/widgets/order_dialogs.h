#pragma once
// The dialogs of adding a product: the side-group picker, the simple sides
// picker, the quantity keypad and the price of a product with a flexible
// price. Each is awaited and deletes itself; closing it without its action
// (close button, "Abbrechen", a tap beside it) gives none.
#include "core/models/product.h"
#include "core/models/side.h"
#include "features/order/models/side_group_selection.h"
#include "shared/widgets/overlay_dialog.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace vpos {

class MaterialButton;

// The frame both side pickers share: header with title, "Beilagen
// auswählen" and close button; a scrolling list; the notes; total and
// actions in the footer.
class SidePickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    QVBoxLayout* list() const { return m_list; }
    QPlainTextEdit* notes() const { return m_notes; }
    MaterialButton* confirmButton() const { return m_confirm; }
    QLabel* totalLabel() const { return m_total; }

protected:
    SidePickerDialog(QWidget* context, const Product& product);
    void place() override;
    virtual void confirm() = 0;

    std::optional<order::SidePickerResult> m_result;

private:
    QVBoxLayout* m_list;
    QScrollArea* m_scroll;
    QPlainTextEdit* m_notes;
    QLabel* m_total;
    MaterialButton* m_confirm;
};

class SideGroupSelectionDialog : public SidePickerDialog {
    Q_OBJECT
public:
    SideGroupSelectionDialog(QWidget* context, const Product& product, std::vector<Side> allSides);
    ~SideGroupSelectionDialog() override;
    static QCoro::Task<std::optional<order::SidePickerResult>> pick(QWidget* context, Product product, std::vector<Side> allSides);
    const order::SideGroupSelection& selection() const { return m_selection; }

protected:
    void confirm() override;

private:
    struct SideRow;
    struct GroupCard;
    void render();
    // Makes the options of a side with options, the first time they show.
    void fillOptions(const QString& groupId, SideRow& row);

    order::SideGroupSelection m_selection;
    std::vector<std::unique_ptr<GroupCard>> m_cards;
};

class SidesSelectionDialog : public SidePickerDialog {
    Q_OBJECT
public:
    SidesSelectionDialog(QWidget* context, const Product& product, std::vector<Side> offeredSides);
    static QCoro::Task<std::optional<order::SidePickerResult>> pick(QWidget* context, Product product, std::vector<Side> offered);

protected:
    void confirm() override;

private:
    std::vector<Side> ticked() const;
    void render();

    Product m_product;
    std::vector<Side> m_offered;
    QStringList m_selectedIds;
};

// The keypad of a long press: up to four digits and a note.
struct QuantityEntry {
    int quantity = 0;
    QString notes;  // trimmed, may be empty
};

class QuantityDialog : public OverlayDialog {
    Q_OBJECT
public:
    QuantityDialog(QWidget* context, const Product& product);
    static QCoro::Task<std::optional<QuantityEntry>> ask(QWidget* context, Product product);

    // A key as the user taps it: "0"-"9", "C", "⌫".
    void press(const QString& key);
    const QString& entry() const { return m_entry; }
    void setNote(const QString& note);
    // "Hinzufügen": closes with the entry when it is above 0.
    void submit();

private:
    void render();
    QString m_entry;
    QLabel* m_display;
    QPlainTextEdit* m_note;
    std::optional<QuantityEntry> m_result;
};

// The price and label of a product sold at a price entered at the till.
struct FlexiblePriceResult {
    double price = 0;
    QString label;
};

class FlexiblePriceDialog : public OverlayDialog {
    Q_OBJECT
public:
    FlexiblePriceDialog(QWidget* context, const Product& product);
    static QCoro::Task<std::optional<FlexiblePriceResult>> ask(QWidget* context, Product product);

    // A price text as typed ("2,50", "12.00"): a finite number above 0, or none.
    static std::optional<double> parsePrice(const QString& text);
    void setPriceText(const QString& text);
    void setLabelText(const QString& text);
    // "Hinzufügen": checks price and label, tells what is missing, or closes.
    void submit();

private:
    QWidget* m_screen;
    QLineEdit* m_price;
    QPlainTextEdit* m_label;
    std::optional<FlexiblePriceResult> m_result;
};

}  // namespace vpos
