/*
 * Shows a centred picture label above a capture button and reports the closing of the box as a
 * signal. Both child pointers stay null until buildUi has run.
 */
#include "machinepanel/cameragroupbox.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CameraGroupBox::CameraGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void CameraGroupBox::buildUi()
{
    videoLabel = new QLabel(this);
    videoLabel->setAlignment(Qt::AlignCenter);
    captureFrameBtn = new QPushButton(QStringLiteral("Capture Frame"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(videoLabel, 0, Qt::AlignCenter);
    layout->addWidget(captureFrameBtn);
}

void CameraGroupBox::closeEvent(QCloseEvent *event)
{
    qDebug() << "CameraGroupBox::closeEvent" << event;
    // Listeners hear of the close before the base class handles the event.
    emit closeCameraWidget();
    QGroupBox::closeEvent(event);
}
