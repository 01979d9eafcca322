#pragma once
// A barcode scanner is a keyboard that types fast and ends with Enter or
// Tab. ScanKeys watches a text field: Enter, the keypad's Enter and Tab
// submit what the field holds, and are consumed, so Tab never moves the
// focus out of the field and one key submits once.
#include <QObject>

class QLineEdit;

namespace vpos {

class ScanKeys : public QObject {
    Q_OBJECT
public:
    // Watches `field` for as long as both live.
    explicit ScanKeys(QLineEdit* field);

Q_SIGNALS:
    void submitted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
};

}  // namespace vpos
