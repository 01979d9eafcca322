#pragma once
// After a checkout with the receipt choice "QR Code": the QR code of the
// digital receipt, which the guest scans with the customer app, with the
// link to copy or share, and "Fertig" back to the table map.
#include <QString>
#include <QWidget>

class QLabel;

namespace vpos {

class CheckoutQrScreen : public QWidget {
    Q_OBJECT
public:
    CheckoutQrScreen(const QString& branchId, const QString& invoice, const QString& hash, double amount,
                     QWidget* parent = nullptr);

    const QString& branchId() const { return m_branchId; }
    const QString& invoice() const { return m_invoice; }
    const QString& hash() const { return m_hash; }
    double amount() const { return m_amount; }
    // The customer receipt site's link with the encoded payload.
    const QString& link() const { return m_link; }

private:
    void copyLink();
    void shareLink();
    void finish();

    QString m_branchId;
    QString m_invoice;
    QString m_hash;
    double m_amount;
    QString m_link;
};

// A QR code drawn as black modules on white with a quiet zone, scaled to
// the widget.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 240}; }
    // Modules per side; 0 when the text could not be encoded.
    int modules() const { return m_size; }
    bool dark(int x, int y) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_size = 0;
    QByteArray m_modules;  // row by row, 1 = dark
};

}  // namespace vpos
