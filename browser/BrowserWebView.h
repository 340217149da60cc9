/* BrowserWebView: the launcher's page. With a target window, dragging inside the page with the
 * left button moves that window by the mouse's travel since the press; the page still receives
 * every press and move (selection and dragging of page elements go on as usual).
 */

#pragma once

#include <QWebView>

class BrowserWebView : public QWebView {
    Q_OBJECT

public:
    // target: the window that dragging moves, or null for none.
    explicit BrowserWebView(QWidget *target, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *target;
    // Where the last press was, in the view's coordinates.
    int pressX = 0;
    int pressY = 0;
};
