/*
 * Makes the HTTP client, throwing if that fails; client_ is declared before requests_, so Requests
 * gets a live client.
 */
#include "station/stations.h"

#include <stdexcept>

namespace tarnwell {

namespace {

std::unique_ptr<net::Client> make_client() {
  auto client = net::Client::make();
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

}  // namespace

Stations::Stations() : client_(make_client()), requests_(*client_) {}

}  // namespace tarnwell
