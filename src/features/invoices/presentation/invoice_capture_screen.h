#pragma once
// "Rechnung scannen": the pages of one supplier invoice (one to eight) from
// the camera or the system's file dialog, put in order, uploaded to the
// recognition service, and awaited until the invoice is recognised; then
// the review screen takes this screen's place. A rejection or a recognition
// that takes too long leaves the pages here, so the user can try again.
//
// The upload is a run the application owns (AppRuns, one per branch at a
// time): it finishes when the screen goes, and what it has to tell goes to
// the window then. Waiting for the recognition is this screen's own work: it
// ends when the screen goes, without a further request. The pages live in
// the screen only.
#include "shared/screen/screen_task.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vpos {

class AppBar;
class AppRuns;
class LoadingIndicator;
class MaterialButton;
class InvoicePageGrid;
class InvoicePageThumbnail;

class InvoiceCaptureScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPages = 8;

    // One page: its bytes as picked, the file name it is uploaded under, and
    // its thumbnail, decoded once when the page is added.
    struct CapturedPage {
        QByteArray bytes;
        QString fileName;
        std::shared_ptr<const QImage> thumbnail;  // null image: not decodable here
        quint64 id = 0;
    };

    explicit InvoiceCaptureScreen(const QString& branchId, QWidget* parent = nullptr);

    const QString& branchId() const { return m_branchId; }
    const std::vector<CapturedPage>& pages() const { return m_pages; }
    bool isBusy() const;
    const QString& statusText() const { return m_status; }

    // What is shown (tests).
    MaterialButton* scanButton() const { return m_scan; }
    const std::vector<InvoicePageThumbnail*>& thumbnails() const { return m_tiles; }

    // The upload's way back.
    void uploaded(const QString& invoiceId);
    void uploadFailed(const std::exception_ptr& error);

private:
    QWidget* buildEmptyState();
    QWidget* buildGrid();
    QWidget* buildBottomBar();
    void render();

    ScreenTask takePicture();
    ScreenTask pickFromGallery();
    void removePage(int index);
    void movePage(int index, int step);
    void startScan();
    ScreenTask awaitRecognition(QString invoiceId);
    void endBusy();
    void addPage(QByteArray bytes, QString fileName);
    QString uploadKey() const;
    QString uploaderName() const;

    QString m_branchId;
    std::shared_ptr<AppRuns> m_runs;
    std::vector<CapturedPage> m_pages;
    quint64 m_nextPageId = 1;
    bool m_recognising = false;
    QString m_status;

    AppBar* m_appBar = nullptr;
    QStackedWidget* m_main = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_gridPage = nullptr;
    InvoicePageGrid* m_grid = nullptr;
    std::vector<InvoicePageThumbnail*> m_tiles;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_addRow = nullptr;
    MaterialButton* m_morePhoto = nullptr;
    MaterialButton* m_moreGallery = nullptr;
    MaterialButton* m_scan = nullptr;
};

// One page in the grid: the picture filling the tile, "Seite n" at the top
// left, the remove button at the top right, and the buttons that move the
// page one place earlier and later at the bottom.
class InvoicePageThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit InvoicePageThumbnail(QWidget* parent = nullptr);
    // Repaints only when something changed.
    void setPage(const InvoiceCaptureScreen::CapturedPage& page, int number, int count);
    int number() const { return m_number; }
    QToolButton* removeButton() const { return m_remove; }
    QToolButton* earlierButton() const { return m_earlier; }
    QToolButton* laterButton() const { return m_later; }

Q_SIGNALS:
    void removeRequested();
    void moveRequested(int step);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    quint64 m_pageId = 0;
    std::shared_ptr<const QImage> m_image;
    QString m_fileName;
    int m_number = 0;
    QToolButton* m_remove;
    QToolButton* m_earlier;
    QToolButton* m_later;
};

}  // namespace vpos
