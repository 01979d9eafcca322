#pragma once
// The demo back end: a stateful server on 127.0.0.1 seeded with the demo
// restaurant (demo_data.h). It answers every request the till sends, checks
// the installation's access token on all of them but the address check, and
// answers bad requests as a back end does: a 4xx status with {"error": text}.
//
//   vpos::demo::DemoBackend demo(token);       // token: 128 lower-case hex
//   demo.listen();                             // a free port; or listen(8787)
//   ... the till talks to demo.baseUrl() ...
#include "demo_data.h"
#include "http_server.h"

#include <QObject>

#include <memory>

namespace vpos::demo {

using backend::Request;
using backend::Response;

class DemoBackend : public QObject {
    Q_OBJECT
public:
    explicit DemoBackend(QByteArray accessToken, DemoOptions options = {}, QObject* parent = nullptr);
    ~DemoBackend() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;

    // The underlying server, for tests that look at the requests.
    backend::HttpServer& server();
    // The data as it stands now (seed plus everything the tills changed).
    const DemoData& data() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace vpos::demo
