#pragma once
// One open document: its file, its scene and the view that shows it.
#include <QObject>
#include <QPointer>
#include <QString>

class DocumentLoader;
class MV_QGraphicsScene;
class MV_QGraphicsView;

class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr) : QObject(parent) {}

    QString filePath;
    QString fileName;
    MV_QGraphicsScene *scene = nullptr;
    MV_QGraphicsView *view = nullptr;
    // While the document's file is still being read into the scene (a child of the document).
    QPointer<DocumentLoader> loader;
};
