/*
 * Runs a loopback server for the length of each test and points the client's settings at it, so
 * real requests meet replies the test has chosen. Game requests are looked up by method and path
 * and get 404 when nothing is set; picture requests are looked up by id and get a drawn PNG
 * instead. The handlers run on the server's threads while the test reads and changes the same
 * maps, so each access holds the mutex. SetUp must run before a test's first request, and TearDown
 * puts the settings back.
 */
#pragma once
// A stand-in game server and picture service on loopback for the online tests: replies set per
// path by the test, every request counted and its form kept; pictures are identicons.

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "online/online_settings.h"
#include "online_test_support.h"
#include "platform/image/image_codec.h"
#include "platform/net/reachability.h"
#include "server/identicon.h"
#include "test_support.h"

class OnlineTest : public ::testing::Test {
  protected:
    // Tests fill this in braces by position, so the order of the fields matters: {200, body, type,
    // 800} sets the delay.
    struct Reply {
        int status = 200;
        std::string body;
        std::string type = "application/json";
        int delayMs = 0;
    };

    void SetUp() override {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                // Counted by path alone and before the lookup, so requests that end in 404 count
                // too.
                ++counts_[req.path];
                forms_[req.path] = req.body;
                auto it = replies_.find(req.method + " " + req.path);
                if (it == replies_.end()) {
                    res.status = 404;
                    return;
                }
                reply = it->second;
            }
            // The sleep works on a copy outside the lock, so a slow reply does not hold up Count,
            // Answer or other requests.
            if (reply.delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            res.status = reply.status;
            res.set_content(reply.body, reply.type);
        };
        web.server.Get(R"(/games/.*)", answer);
        web.server.Post(R"(/games/.*)", answer);
        web.server.Get(
            R"(/graph/(.+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
                std::string id = req.matches[1];
                Reply special;
                bool found = false;
                {
                    std::lock_guard lock(mutex_);
                    ++counts_["/graph"];
                    // The target is the raw address from the request line, with its escapes and
                    // query, where the id above is already decoded.
                    targets_.push_back(req.target);
                    auto it = pictures_.find(id);
                    if (it != pictures_.end()) {
                        special = it->second;
                        found = true;
                    }
                }
                if (found) {
                    if (special.delayMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(special.delayMs));
                    res.status = special.status;
                    res.set_content(special.body, special.type);
                    return;
                }
                auto png = platform::EncodePng(Identicon(id, 200));
                res.set_content(std::string(png.begin(), png.end()), "image/png");
            });
        // Url() needs the port that Start() picks, so the settings come after it.
        web.Start();
        OnlineSettings::SetServerBase(web.Url());
        OnlineSettings::SetPicturesBase(web.Url("/graph/"));
        platform::Network::SetOverride(true);
    }

    void TearDown() override {
        // Stops first: the maps and the mutex are declared after `web` and are destroyed before
        // it, so no handler may still be running by then.
        web.Stop();
        OnlineSettings::SetServerBase(std::nullopt);
        OnlineSettings::SetPicturesBase(std::nullopt);
        platform::Network::SetOverride(std::nullopt);
    }

    void Answer(const std::string& methodAndPath, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[methodAndPath] = std::move(reply);
    }
    void SetPicture(const std::string& id, Reply reply) {
        std::lock_guard lock(mutex_);
        pictures_[id] = std::move(reply);
    }
    int Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        // A path that was never asked for gives 0.
        return counts_[path];
    }
    std::string Form(const std::string& path) {
        std::lock_guard lock(mutex_);
        return forms_[path];
    }
    std::vector<std::string> Targets() {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // Points the picture service at a port where nothing answers.
    static void PicturesOffline() {
        OnlineSettings::SetPicturesBase("http://127.0.0.1:" + std::to_string(ClosedPort()) +
                                        "/graph/");
    }

    static constexpr const char* LIST = "/games/mirrowen/api/get_all_players.php";
    static constexpr const char* LOGIN = "/games/mirrowen/api/login.php";

    testing_support::TempDataFolder folder;
    LoopbackServer web;

  private:
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, Reply> pictures_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::string> forms_;
    std::vector<std::string> targets_;
};
