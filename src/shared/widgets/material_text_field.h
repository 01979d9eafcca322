#pragma once
// An outlined Material text field: a label that floats into the border when
// the field has focus or text, a hint, a leading icon and an optional
// trailing icon button.
#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace vpos {

class MaterialTextField : public QWidget {
    Q_OBJECT
public:
    explicit MaterialTextField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& t) { m_edit->setText(t); }

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setLeadingIcon(const QString& iconName);
    // A trailing icon button; its clicks arrive as trailingClicked().
    void setTrailingIcon(const QString& iconName);
    void setObscured(bool obscured);
    void setErrorText(const QString& error);  // shown in red under the field; "" clears
    QString errorText() const { return m_error; }
    void setRadius(int r) { m_radius = r; update(); }
    // The theme's accent unless a colour is set.
    void setAccent(const QColor& c) { m_accent = c; update(); }

    QSize sizeHint() const override;
    // An error text wraps onto as many lines as it needs (the size policy
    // tells the layouts so).
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void trailingClicked();
    void submitted();  // Enter pressed
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void layoutChildren();
    QRect trailingRect() const;
    QFont errorFont() const;
    // The error text's rectangle in a field `width` wide (empty without one).
    QRect errorRect(int width) const;
    QLineEdit* m_edit;
    QString m_label;
    QString m_leading;
    QString m_trailing;
    QString m_error;
    std::optional<QColor> m_accent;
    int m_radius = 4;
    static constexpr int kFieldHeight = 56;
};

}  // namespace vpos
