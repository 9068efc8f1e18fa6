import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.0
import QtGraphicalEffects 1.0
import FileScpBackend 1.0

// The WiFi file transfer page.
Rectangle {
    id: rootPage
    objectName: "rootPage"
    width: 400
    height: 300
    color: "#000000"
    border.color: "#000000"
    visible: true

    property string a: ""
    property string currentHostID: ""
    property string currentAccessID: ""
    property string portNumber: ""
    signal processEnd()

    FileTransferSCP {
        id: fileScpBackend
        objectName: "fileScpBackend"
        Component.onCompleted: console.log("qml")
    }

    ContentPage {
        id: contentPage
        anchors.fill: parent
        visible: true
    }
}
