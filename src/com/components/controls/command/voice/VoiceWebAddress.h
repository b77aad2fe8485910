#pragma once

#include <QString>
#include <QUrl>

// The web addresses spoken commands open: maps, weather, routes and the web,
// image, news and encyclopedia searches. The five hosts are settings, kept
// here and nowhere else; spoken words are percent-encoded into the path or
// query value they fill, so a word can never change the address's scheme,
// host, path or other query keys.
namespace VoiceWebAddress {

enum class Service { Map, WebSearch, AltWebSearch, NewsSearch, Encyclopedia };

// Setting key and default host of each service (a host, optionally with a
// port: "www.example.org", "127.0.0.1:8080", "[::1]:8080").
QString settingsKey(Service service);
QString defaultHost(Service service);
// The stored host when it is a plain host[:port], else the default: a
// setting can never smuggle in a scheme, user, path or query.
QString host(Service service);
// An empty host forgets the setting.
void setHost(Service service, const QString &host);

QUrl map(const QString &place);
QUrl weather(const QString &place);
QUrl directions(const QString &from, const QString &to);
// Query values carry blanks as "+"; the encyclopedia's text fills one path
// segment, blanks as "%20".
// SearchType "WIKI", "BING", "BING_IMAGES", "NEWS", "GOOGLE" or
// "GOOGLE_IMAGES"; any other type gives an empty QUrl (nothing opens).
QUrl search(const QString &searchType, const QString &text);
// The web search for an app that did not start.
QUrl appNotFound(const QString &appName);

} // namespace VoiceWebAddress
