#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A small HTTP server on the loopback address that answers every request with one page and
// closes the connection. It serves only this process's tests and stops with them.
class LoopbackPageServer : public QTcpServer {
  public:
    explicit LoopbackPageServer(QByteArray page);

    QUrl Address(const QString& path = QStringLiteral("/")) const;
    int Requests() const { return requests_; }
    // The paths asked for, in order.
    const QStringList& RequestedPaths() const { return paths_; }

    // An address on the loopback range where nothing listens.
    static QUrl UnusedAddress();

  private:
    void Answer();

    QByteArray page_;
    int requests_ = 0;
    QStringList paths_;
};
