#include "browser/BrowserWebView.h"

#include <QMouseEvent>

BrowserWebView::BrowserWebView(QWidget *target, QWidget *parent)
    : QWebView(parent), target(target) {}

void BrowserWebView::mousePressEvent(QMouseEvent *event) {
    QWebView::mousePressEvent(event);
    pressX = event->x();
    pressY = event->y();
}

void BrowserWebView::mouseMoveEvent(QMouseEvent *event) {
    QWebView::mouseMoveEvent(event);
    if (target != nullptr && (event->buttons() & Qt::LeftButton))
        target->move(target->pos() + QPoint(event->x() - pressX, event->y() - pressY));
}
