/*
 * Each connection gets its own socket and a handler that notes the requested path, sends the
 * stored page and hangs up, all on the event loop of the server's thread, so a test must let that
 * loop run.
 */
#include "loopback_page_server.h"

#include <QTcpSocket>

LoopbackPageServer::LoopbackPageServer(QByteArray page) : page_(std::move(page)) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, &LoopbackPageServer::Answer);
}

QUrl LoopbackPageServer::Address(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

QUrl LoopbackPageServer::UnusedAddress() {
    QTcpServer probe;
    // With no port given, the system picks a free one; closing the probe leaves that port with no
    // listener.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

void LoopbackPageServer::Answer() {
    while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // One page for any request; only the path asked for is noted.
            const QByteArray request = socket->readAll();
            if (!request.contains("\r\n\r\n")) {
                return;
            }
            ++requests_;
            // The second word of the request line: "GET /a HTTP/1.1" gives "/a", and a line
            // without spaces gives an empty string.
            paths_ << QString::fromLatin1(request.split(' ').value(1));
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
