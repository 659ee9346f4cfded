#pragma once

#include <QFrame>
#include <QPixmap>

class QMovie;
namespace Ui {
class SwitchFrame;
}

// One tab of the main window's switch bar: an icon over a title, painted selected,
// resting or hovered. A release on a tab that is not selected is its click.
class SwitchFrame : public QFrame
{
    Q_OBJECT
public:
    explicit SwitchFrame(QWidget *parent = nullptr);
    ~SwitchFrame() override;

    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    void setPixmap(const QString &path);
    void setText(const QString &text);
    void setGif(const QString &path);
    void setAnimated(bool on);

    static const char *const kSelectedLook;
    static const char *const kRestingLook;
    static const char *const kHoveredLook;

signals:
    void clicked(bool checked = false);

public slots:
    void IconChged(int frame);
    void IconFinish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLook(const char *frameStyle, const char *titleColour);

    Ui::SwitchFrame *ui;
    bool m_selected = false;
    bool m_animated = false;
    QPixmap m_icon;
    QMovie *m_movie = nullptr;
};
