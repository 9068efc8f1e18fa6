import QtQuick 2.15
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.0
import QtGraphicalEffects 1.0
import FileScpBackend 1.0

// The body of the WiFi file transfer page: the WiFi switch, the machine's address and port, the
// status of the transfer, the file name with Send, then Frame and Run of the uploaded file.
// Texts that come from the scripts or the machine are shown as plain text.
Rectangle {
    id: homePage
    objectName: "homePage"
    anchors.fill: parent
    color: "#C9D7D9"
    visible: false

    property var loaderComponent

    function resetField() {
        projectTitle.text = ""
        projectTitle1.text = ""
        bottomBar1.visible = false
        bottomBar.visible = true
    }

    onVisibleChanged: {
        if (visible) {
            console.log("homepage visibility")
            clearAllTimer.start()
        } else {
            console.log("Closed")
        }
    }

    function showText(text) {
        txtshow.text = text
        txtshow.visible = true
    }

    Timer {
        id: clearAllTimer
        interval: 1300
        repeat: false
        onTriggered: {
            console.log("Clear Timer")
            projectTitle.text = ""
            txtshow.visible = false
            bottomBar1.visible = false
            bottomBar.visible = true
        }
    }

    Timer {
        id: timerEndIndicator
        interval: 100
        repeat: false
        onTriggered: {
            showText("File Send Successfully")
            fileScpBackend.setVisibilityBox(true)
            txtshow.font.bold = true
            txtshow.text = "Want to Run the File?"
            fileScpBackend.callFrameRunProcess()
            bottomBar1.visible = fileScpBackend.visibilityBox
            bottomBar.visible = false
        }
    }

    Connections {
        target: fileScpBackend
        function onClearFunctions(error) {
            txtshow.font.pixelSize = 16
            showText(error)
            updateIndicator.running = false
        }
        function onProcessError() {
            showText("Error : Faild to Send")
            updateIndicator.running = false
        }
        function onStartIndicator() {
            updateIndicator.running = true
            txtshow.visible = false
        }
        function onStartSendData() {
            txtshow.visible = false
        }
        function onEndBusyIndicator() {
            timerEndIndicator.start()
        }
        function onErrorOutput(errorStr) {
            projectTitle.text = ""
            txtshow.visible = false
            updateIndicator.running = false
        }
        function onErrorDetected(errorStr) {
            showText("Error: " + errorStr)
            updateIndicator.running = false
        }
        function onHostkeyProcessReaded() {
            showText("Process::ReadKeySuccessfully")
            updateIndicator.running = false
        }
        function onClearAll() {
            console.log("Clear functions signal received")
            clearAllTimer.start()
        }
        function onNetworkConnectionChanged(str) {
            showText(str)
        }
        function onReadedHostID(savedHostID) {
            staticIP.text = savedHostID
        }
        function onReadedPortNo(savedPortNo) {
            portNo.text = "Port : " + savedPortNo
        }
    }

    Rectangle {
        id: contentBG
        anchors.fill: parent
        anchors.margins: 10
        color: "#6A878F"
        radius: 5

        Rectangle {
            id: topbar
            height: 100
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            color: "#DFE1E2"
            radius: 8

            Grid {
                anchors.centerIn: parent
                rows: 1
                columns: 3
                columnSpacing: 30
                verticalItemAlignment: Grid.AlignVCenter

                Image {
                    id: wifiBtn
                    objectName: "wifiBtn"
                    source: fileScpBackend.wifiHostId === FileTransferSCP.ButtonEnabled
                            ? "qrc:/images/wifi_01.png" : "qrc:/images/wifi_00.png"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (fileScpBackend.wifiHostId === FileTransferSCP.ButtonDisabled) {
                                fileScpBackend.setWifiHostId(FileTransferSCP.ButtonEnabled)
                                fileScpBackend.setWaspHostId(FileTransferSCP.ButtonDisabled)
                            } else {
                                fileScpBackend.setWifiHostId(FileTransferSCP.ButtonDisabled)
                            }
                        }
                    }
                }

                Rectangle {
                    width: 80
                    height: 50
                    radius: 8
                    color: "#f2f2f2"
                    TextField {
                        id: staticIP
                        objectName: "staticIP"
                        anchors.fill: parent
                        placeholderText: "IP Ex:65"
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        topPadding: 0
                        bottomPadding: 0
                        background: Item {}
                        enabled: fileScpBackend.wifiHostId === FileTransferSCP.ButtonEnabled
                        onTextChanged: rootPage.currentHostID = text
                        onActiveFocusChanged: fileScpBackend.setHostKey(rootPage.currentHostID, "Wifi")
                    }
                }

                Rectangle {
                    width: 120
                    height: 50
                    radius: 8
                    color: "#f2f2f2"
                    TextField {
                        id: portNo
                        objectName: "portNo"
                        anchors.fill: parent
                        placeholderText: "Port : 65862"
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        topPadding: 0
                        bottomPadding: 0
                        background: Item {}
                        enabled: fileScpBackend.wifiHostId === FileTransferSCP.ButtonEnabled
                        onTextChanged: rootPage.portNumber = text.replace("Port : ", "")
                        onActiveFocusChanged: fileScpBackend.setPortNo(rootPage.portNumber)
                    }
                }
            }
        }

        Item {
            id: middleArea
            anchors.top: topbar.bottom
            anchors.bottom: bottomBar.top
            anchors.left: parent.left
            anchors.right: parent.right

            BusyIndicator {
                id: updateIndicator
                objectName: "updateIndicator"
                width: 50
                height: 50
                anchors.centerIn: parent
                Material.accent: "#467AFF"
                running: false
            }

            MyProgressBar {
                id: progessStatus
                objectName: "progessStatus"
                height: 21
                width: parent.width * 0.8
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 16
                from: 0
                to: 100
                value: fileScpBackend.progressValue
                visible: fileScpBackend.progressValue !== -1
            }

            Text {
                id: txtshow
                objectName: "txtshow"
                width: parent.width - 20
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 16
                visible: false
                color: "#f2f2f2"
                font.pixelSize: 14
                font.family: "Montserrat"
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                clip: true
            }
        }

        Item {
            id: bottomBar
            objectName: "bottomBar"
            height: 100
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            visible: true

            Grid {
                anchors.centerIn: parent
                rows: 1
                columns: 2
                columnSpacing: 40
                verticalItemAlignment: Grid.AlignVCenter

                Rectangle {
                    width: 230
                    height: 50
                    radius: 10
                    color: "#f2f2f2"
                    TextField {
                        id: projectTitle
                        objectName: "projectTitle"
                        anchors.fill: parent
                        anchors.margins: 3
                        text: fileScpBackend.fileNameInput
                        placeholderText: "FileName.txt"
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        topPadding: 0
                        bottomPadding: 0
                        background: Item {}
                        validator: RegExpValidator { regExp: /[A-Za-z0-9_][A-Za-z0-9_. -]{0,99}/ }
                    }
                }

                Rectangle {
                    id: sendBtn
                    objectName: "sendBtn"
                    property bool nameValid: projectTitle.text.trim().length > 0
                    width: 80
                    height: 50
                    radius: 5
                    color: nameValid ? "#f2f2f2" : "#d3d3d3"
                    Text {
                        anchors.centerIn: parent
                        text: "Send"
                        font.bold: true
                        color: sendBtn.nameValid ? "black" : "gray"
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: sendBtn.nameValid
                        onPressed: {
                            sendBtn.color = "#E2D6B7"
                            if (fileScpBackend.wifiHostId === FileTransferSCP.ButtonEnabled)
                                fileScpBackend.file_Open(projectTitle.text, "wifi")
                            else
                                fileScpBackend.file_Open(projectTitle.text, rootPage.currentAccessID)
                        }
                        onReleased: sendBtn.color = "#f2f2f2"
                    }
                }
            }
        }

        Item {
            id: bottomBar1
            objectName: "bottomBar1"
            height: 100
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            visible: fileScpBackend.visibilityBox

            Grid {
                anchors.centerIn: parent
                rows: 1
                columns: 3
                columnSpacing: 20
                verticalItemAlignment: Grid.AlignVCenter

                Rectangle {
                    width: 230
                    height: 40
                    radius: 10
                    color: "#f2f2f2"
                    TextField {
                        id: projectTitle1
                        objectName: "projectTitle1"
                        anchors.fill: parent
                        anchors.margins: 3
                        text: fileScpBackend.fileNameInput
                        placeholderText: "FileName.txt"
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        topPadding: 0
                        bottomPadding: 0
                        background: Item {}
                    }
                }

                Image {
                    id: frameBtn
                    objectName: "frameBtn"
                    source: frameArea.pressed ? "qrc:/images/Frame_1.png" : "qrc:/images/Frame_0.png"
                    MouseArea {
                        id: frameArea
                        anchors.fill: parent
                        onClicked: fileScpBackend.initiateFrameProcess()
                    }
                }

                Image {
                    id: runBtn
                    objectName: "runBtn"
                    source: runArea.pressed ? "qrc:/images/Run_1.png" : "qrc:/images/Run_0.png"
                    MouseArea {
                        id: runArea
                        anchors.fill: parent
                        onClicked: fileScpBackend.initiateRunProcess()
                    }
                }
            }
        }
    }
}
