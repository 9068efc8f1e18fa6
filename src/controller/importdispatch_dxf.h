#pragma once
// Import of DXF drawings into the current document and export of the selection
// to DXF: the work behind the central controller's "Add DXF" and "SaveAs DXF"
// actions.
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MV_GroupItem;
class MV_QGraphicsScene;
class QWidget;

class DxfImportDispatch : public QObject
{
    Q_OBJECT
public:
    // currentScene gives the scene of the current document at the time of each use;
    // dialogParent is the document tab widget, the parent of every box shown.
    DxfImportDispatch(std::function<MV_QGraphicsScene *()> currentScene, QWidget *dialogParent, QObject *parent);

    QPointer<QMessageBox> dxfWaitBox;

public slots:
    void addDXFItemToCurrentDocumentScene();
    // Starts the reader for one chosen file, with the wait box shown.
    void importDxfFile(const QString &fileName);
    void onDXFReadComplete(QList<MV_GroupItem *> groupItems);
    void onDXFReadFailed(QString errorStr);
    void saveAsCurrentDocumentDXFToFile();

signals:
    // The groups read have been added to the scene (also when there were none).
    void dxfImportFinished();

private:
    void closeDxfWaitBox();
    // Tells, once the drawings are in, what the file held that was left out.
    void tellLeftOut(const QString &text);
    // A box whose text holds words of the file, shown as they are.
    void showFileText(QMessageBox::Icon icon, const QString &title, const QString &text);

    std::function<MV_QGraphicsScene *()> m_currentScene;
    QWidget *m_dialogParent = nullptr;
};
