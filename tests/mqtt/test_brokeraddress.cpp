// The broker's address as the operator writes it, the retry back-off, and what each failure
// means for the operator.

#include "mqtt/brokeraddress.h"
#include "mqtt/mosquittopublisher.h"
#include "support/printto.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <mosquitto.h>

using namespace Qt::StringLiterals;

namespace {

TEST(BrokerAddress, Accepted)
{
    struct Case
    {
        QString url;
        BrokerAddress address;
        QString name;
    };
    const Case cases[] = {
        {u"mqtt://broker.lab:1883"_s, {u"broker.lab"_s, 1883, false}, u"broker.lab:1883"_s},
        {u"mqtts://broker.lab:8883"_s, {u"broker.lab"_s, 8883, true}, u"broker.lab:8883"_s},
        {u"mqtt://broker.lab"_s, {u"broker.lab"_s, 1883, false}, u"broker.lab:1883"_s},
        {u"mqtts://broker.lab"_s, {u"broker.lab"_s, 8883, true}, u"broker.lab:8883"_s},
        {u"MQTTS://Broker.Lab:9000/"_s, {u"broker.lab"_s, 9000, true}, u"broker.lab:9000"_s},
        {u"  10.0.0.5:1884 "_s, {u"10.0.0.5"_s, 1884, false}, u"10.0.0.5:1884"_s},
        {u"localhost"_s, {u"localhost"_s, 1883, false}, u"localhost:1883"_s},
        {u"mqtt://[::1]:1883"_s, {u"::1"_s, 1883, false}, u"[::1]:1883"_s},
    };
    for (const Case &k : cases) {
        const ParsedBrokerAddress parsed = brokeraddress::parse(k.url);
        ASSERT_TRUE(parsed.address.has_value())
            << k.url.toStdString() << ": " << parsed.error.toStdString();
        EXPECT_EQ(*parsed.address, k.address) << k.url.toStdString();
        EXPECT_EQ(parsed.address->name(), k.name);
    }
}

TEST(BrokerAddress, RefusedWithTheReason)
{
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"没有地址"_s},
        {u"http://broker.lab"_s, u"只支持 mqtt:// 和 mqtts://"_s},
        {u"tcp://broker.lab:1883"_s, u"只支持"_s},
        {u"mqtt://bench:secret@broker.lab"_s, u"PUMPCONSOLE_MQTT_PASSWORD"_s},
        {u"mqtt://bench@broker.lab"_s, u"--mqtt-user"_s},
        {u"mqtt://broker.lab:1883/pumps"_s, u"不能再有别的内容"_s},
        {u"mqtt://broker.lab:1883?x=1"_s, u"不能再有别的内容"_s},
        {u"mqtt://broker.lab:0"_s, u"端口"_s},
        {u"mqtt://broker.lab:70000"_s, u"无法识别"_s},
        {u"mqtt://:1883"_s, u"没有主机名"_s},
    };
    for (const auto &[url, reason] : cases) {
        const ParsedBrokerAddress parsed = brokeraddress::parse(url);
        EXPECT_FALSE(parsed.address.has_value()) << url.toStdString();
        EXPECT_TRUE(parsed.error.contains(reason))
            << url.toStdString() << " -> " << parsed.error.toStdString();
    }
}

TEST(BrokerRetry, DoublesFromOneSecondUpToThirty)
{
    const std::pair<int, int> cases[] = {{0, 1000},  {1, 2000},  {2, 4000},   {3, 8000},
                                         {4, 16000}, {5, 30000}, {40, 30000}, {-1, 1000}};
    for (const auto &[failures, delay] : cases) {
        EXPECT_EQ(mosquittopublisher::retryDelayMs(failures), delay) << failures;
    }
}

TEST(BrokerRetry, FailuresMeanWhatTheOperatorIsTold)
{
    using mosquittopublisher::trouble;
    struct Case
    {
        int result, systemError, answer;
        bool wasConnected;
        BrokerProblem problem;
    };
    const Case cases[] = {
        {MOSQ_ERR_CONN_REFUSED, 0, 4, false, BrokerProblem::BadLogin},
        {MOSQ_ERR_CONN_REFUSED, 0, 5, false, BrokerProblem::NotAuthorised},
        {MOSQ_ERR_CONN_REFUSED, 0, 2, false, BrokerProblem::IdRejected},
        {MOSQ_ERR_CONN_REFUSED, 0, 3, false, BrokerProblem::Unreachable},
        {MOSQ_ERR_EAI, 0, 0, false, BrokerProblem::NameNotFound},
        {MOSQ_ERR_TLS, 0, 0, false, BrokerProblem::Tls},
        {MOSQ_ERR_ERRNO, ECONNREFUSED, 0, false, BrokerProblem::Unreachable},
        {MOSQ_ERR_TIMEOUT, 0, 0, false, BrokerProblem::NoAnswer},
        {MOSQ_ERR_CONN_LOST, 0, 0, true, BrokerProblem::Lost},
        {MOSQ_ERR_ERRNO, ECONNRESET, 0, true, BrokerProblem::Lost},
        {MOSQ_ERR_KEEPALIVE, 0, 0, true, BrokerProblem::NoAnswer},
        {MOSQ_ERR_PROTOCOL, 0, 0, false, BrokerProblem::Other},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(trouble(k.result, k.systemError, k.answer, k.wasConnected).problem, k.problem)
            << "result " << k.result << ", answer " << k.answer;
    }
    EXPECT_FALSE(trouble(MOSQ_ERR_ERRNO, ECONNREFUSED, 0, false).detail.isEmpty())
        << "the system's words say which refusal";
}

} // namespace
