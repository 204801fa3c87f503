#pragma once
// Whether the connection of an HTTP response may carry the next request: the
// one place that reads it from an answer, for servers and for proxies alike
// (a CONNECT refused with 407 included).

class CByteBuffer;
class IHttpChannel;

// False when the answer ends its connection: a "close" token in any
// "Connection:" or "Proxy-Connection:" field (ignoring case); an answer of
// HTTP/1.0 (or a status line that does not read) without a "keep-alive"
// token in one of them, as HTTP/1.0 connections close after each answer
// unless both sides agreed otherwise (RFC 9112, 9.3); or a Keep-Alive value
// holding "timeout=1 " (a server about to close the idle connection). An
// HTTP/1.1 answer without these keeps the connection.
bool ResponseKeepsConnection(const CByteBuffer& header);

// Ends keep-alive on channel (IHttpChannel::EndKeepAlive) when the response
// does not keep the connection; the rest of the response may still be read.
void UpdateKeepAlive(IHttpChannel& channel, const CByteBuffer& header);
