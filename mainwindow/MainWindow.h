#pragma once

#include <QWidget>

// The program's frame: loads the settings when built, saves them when destroyed.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
};
