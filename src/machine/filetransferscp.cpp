#include "machine/filetransferscp.h"

#include <QDebug>

FileTransferSCP::FileTransferSCP(QObject *parent)
    : QObject(parent)
{
}

FileTransferSCP::~FileTransferSCP() = default;

void FileTransferSCP::setWifiHostId(FileTransferSCP::KeyStateSelection newWifiHostId)
{
    if (m_wifiHostId == newWifiHostId)
        return;
    m_wifiHostId = newWifiHostId;
    emit wifiHostIdChanged();
}

void FileTransferSCP::setWaspHostId(FileTransferSCP::KeyStateSelection newWaspHostId)
{
    if (m_waspHostId == newWaspHostId)
        return;
    m_waspHostId = newWaspHostId;
    emit waspHostIdChanged();
}

void FileTransferSCP::setProgressValue(int newProgressValue)
{
    if (m_progressValue == newProgressValue)
        return;
    m_progressValue = newProgressValue;
    emit progressValueChanged();
}

void FileTransferSCP::setVisibilityBox(bool newVisibilityBox)
{
    qDebug() << "setVisibilityBox" << m_visibilityBox;
    if (m_visibilityBox == newVisibilityBox)
        return;
    m_visibilityBox = newVisibilityBox;
    emit visibilityBoxChanged();
}

void FileTransferSCP::setFileNameInput(const QString &newFileNameInput)
{
    if (m_fileNameInput == newFileNameInput)
        return;
    m_fileNameInput = newFileNameInput;
    emit fileNameInputChanged();
}
