#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QSet>
#include <QStringList>

class QLabel;

namespace tav::alerts {

// "PC접수 이렇게 사용하세요": four picture pages with left and right arrows and four page dots.
// Made once; its pictures are read at the first show; the page shown is kept between showings.
class TFrmTutorial : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 713;
    static constexpr int kHeight = 562;
    static constexpr int kTitleHeight = 50;
    static constexpr int kPageCount = 4;

    explicit TFrmTutorial(QWidget* parent = nullptr);

    int ActivePage() const { return FActivePage; }
    // Shows page `Value`; a page outside 0..3 is ignored.
    void SetActivePage(int Value);
    // Shows the tutorial over the desk (window-modal, the desk's own loop runs on), centred over `over`
    // when given; true once it has been shown and closed.
    QCoro::Task<bool> ShowTutorial(QWidget* over = nullptr);

    const QStringList& ImageFileList() const { return FImageFileList; }
    QLabel* PagePicture() const { return imgPage; }
    QLabel* LeftArrow() const { return imgL; }
    QLabel* RightArrow() const { return imgR; }
    QLabel* Dot(int index) const;
    QLabel* CloseMark() const { return imgClose; }
    // The file name a picture place was last asked to show (its "picture" property).
    static QString PictureOf(const QLabel* place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* AddPicture(const QString& name, const QRect& bounds, bool hand);
    // Loads the picture into its place; a missing or unreadable file leaves the place empty and is
    // logged once.
    void LoadPicture(QLabel* place, const QString& path);

    QStringList FImageFileList;
    int FActivePage = 0;
    bool FPageLoaded = false; // the active page's pictures are in their places
    QLabel* imgPage = nullptr;
    QLabel* imgL = nullptr;
    QLabel* imgR = nullptr;
    QLabel* imgClose = nullptr;
    QList<QLabel*> FDots;
    QSet<QString> FMissingLogged;
};

} // namespace tav::alerts
