#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QString>

class AddBGMWidget;
class AddfileFrame;
class AtempoWidget;
class ClippingWidget;
class ExtractWidget;
class HelpFrame;
class MergeWidget;
class NewConvertWidget;
class NoiseSuppression;
class RecordWidget;
class MenuFrame;
class NotExistFrame;
class ShadowFrame;
class SwitchFrame;
class UndoFrame;
class QFontMetrics;

namespace Ui {
class MainWindow;
}

// The nickname as the header shows it: the text and the fixed label width,
// which includes the label's 8 px left padding.
struct HeaderName
{
    QString text;
    int width = 0;
};
HeaderName fitHeaderName(const QString &nickName, const QFontMetrics &metrics);
// The label width for a nickname `advance` pixels wide.
int headerNameLabelWidth(int advance);

// The program's only top-level window: header, switch bar and page stack, with
// the overlays it lays over them. Loads the settings when built and saves them
// when destroyed.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

signals:
    void show_shadow();
    void hide_shadow();

public slots:
    void SwitchClicked(bool checked);

    void onUpdateUserInfo();
    void updateHeadimgImpl(QPixmap picture);
    void on_pushButton_clicked();
    void on_minButton_clicked();
    void on_menuButton_clicked();
    void on_helpButton_clicked();
    void about_us_impl();

    void show_shadow_impl();
    void hide_shadow_impl();
    void show_notexist_impl(QString text);
    void show_addfile_impl(QString text);
    void show_undo_impl(int count);
    void hide_undo_impl();
    void clipfirst_finished_impl();
    void clipsecond_finished_impl();
    void clipthird_finished_impl();
    void merge_guide_show_impl();
    void merge_guide_finished_impl();
    void slot_ringEntryButton1_clicked();

    void on_closeButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void startClipGuide();
    void offerUndoAndGuide(bool pendingUndo, UndoFrame *undoBar);
    void showRingEntryForTab();
    UndoFrame *&undoBarFor(QObject *page);

    // The nine pages, one entry each, with their tabs and what the window does
    // with them (MainWindow.cpp).
    struct PageEntry;
    static const PageEntry pageTable[];
    static const int pageCount;
    static int pageIndex(const char *name);
    int pageIndexOf(const QWidget *page) const;
    int tabIndex(const SwitchFrame *tab) const;

    void makePage(int index);
    void makeNextPage();
    QWidget *pageAt(int index) const;
    template <class Page> Page *wirePage(Page *page, const char *name);

    Ui::MainWindow *ui = nullptr;
    // The pages of middleStack, null until made; pageTable gives their order.
    struct Pages
    {
        ClippingWidget *clip = nullptr;
        MergeWidget *merge = nullptr;
        ExtractWidget *extract = nullptr;
        NewConvertWidget *convert = nullptr;
        AtempoWidget *atempo = nullptr;
        AtempoWidget *voice = nullptr;
        RecordWidget *record = nullptr;
        NoiseSuppression *ns = nullptr;
        AddBGMWidget *bgm = nullptr;
    } pages;
    SwitchFrame *currentTab = nullptr;
    bool pagesQueued = false;

    bool dragging = false;
    int dragX = 0;
    int dragY = 0;

    ShadowFrame *shadow = nullptr;
    NotExistFrame *notExistBanner = nullptr;
    AddfileFrame *addfileBanner = nullptr;
    UndoFrame *clipUndo = nullptr;
    UndoFrame *extractUndo = nullptr;

    MenuFrame *menu = nullptr;
    HelpFrame *help = nullptr;

    int notExistTimer = -1;
    int addfileTimer = -1;
};
