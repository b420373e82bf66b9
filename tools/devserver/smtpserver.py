#!/usr/bin/env python3
"""Development SMTP server for the tests and the demo; binds 127.0.0.1 only.

Speaks ESMTP with STARTTLS, which it requires before any mail command, and takes a login (AUTH
PLAIN or LOGIN) only over TLS, checked against --user and the password in --password-file.
At start it makes, with openssl, a certificate authority DIR/ca.pem (clients trust it) and a server
certificate it signs for --cert-host (default localhost and 127.0.0.1), both valid for two days.
Each mail it takes is kept as DIR/mail/N.eml (the message as received, dot-stuffing undone) and
DIR/mail/N.json (the envelope: {"mail_from": ..., "rcpt_tos": [...], "login": ...}), N from 1.
--smtps speaks TLS from the connection's start instead of STARTTLS; --no-tls offers no TLS at all
(for clients that must refuse such a server; the CA is made all the same).
Prints "PORT <n>" on its first line once it listens.
"""
import argparse
import asyncio
import hmac
import ipaddress
import json
import os
import ssl
import subprocess
import logging
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder, host):
    """Makes ca.pem and a server certificate for host signed by it; returns (cert, key) paths."""
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, "server" + ext) for ext in (".key", ".csr", ".pem"))
    extensions = os.path.join(folder, "server.ext")
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", ca_key, "-out", ca_pem + ".tmp", "-days", "2",
            "-subj", "/CN=kv development mail CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", key, "-out", csr, "-subj", "/CN=" + host)
    try:
        ipaddress.ip_address(host)
        names = "IP:" + host
    except ValueError:
        names = "DNS:" + host + (",IP:127.0.0.1" if host == "localhost" else "")
    with open(extensions, "w") as f:
        f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n" % names)
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem + ".tmp", "-CAkey", ca_key, "-CAcreateserial",
            "-out", pem, "-days", "2", "-extfile", extensions)
    # Clients that wait for ca.pem find it whole.
    os.replace(ca_pem + ".tmp", ca_pem)
    return pem, key


class Keeper:
    """Writes each mail taken to the mail folder, each file to a temporary name first."""

    def __init__(self, folder):
        self.folder = folder
        self.count = len([n for n in os.listdir(folder) if n.endswith(".eml")])

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        self.write("%d.eml" % self.count, envelope.original_content)
        login = session.auth_data.login.decode("utf-8", "replace") if session.auth_data else None
        self.write("%d.json" % self.count, json.dumps(
            {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "login": login}).encode())
        return "250 OK kept as %d.eml" % self.count


class ImplicitTlsSMTP(SMTP):
    """SMTP on a connection that is TLS from its start, so a login counts as one over TLS."""

    def connection_made(self, transport):
        super().connection_made(transport)
        if transport.get_extra_info("sslcontext") is not None:
            self._tls_protocol = transport


def authenticator_for(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and hmac.compare_digest(auth_data.login, user.encode())
              and hmac.compare_digest(auth_data.password, password.encode()))
        # The session keeps the login only: the password is checked, never kept.
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(auth_data.login, b"") if ok else None)
    return authenticate


async def serve(args):
    folder = os.path.abspath(args.dir)
    mail = os.path.join(folder, "mail")
    os.makedirs(mail, exist_ok=True)
    # Made with --no-tls too, so clients trust the same CA whatever the server offers.
    pem, key = make_certificates(folder, args.cert_host)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(pem, key)
    password = None
    if args.user is not None:
        with open(args.password_file, encoding="utf-8") as f:
            password = f.readline().rstrip("\r\n")
    keeper = Keeper(mail)

    def factory():
        starttls = context if not args.smtps and not args.no_tls else None
        kind = ImplicitTlsSMTP if args.smtps else SMTP
        return kind(keeper, hostname="localhost", tls_context=starttls, require_starttls=starttls is not None,
                    auth_required=args.user is not None, auth_require_tls=True,
                    authenticator=authenticator_for(args.user, password) if args.user is not None else None,
                    enable_SMTPUTF8=True, decode_data=False)

    server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", args.port,
                                                              ssl=context if args.smtps else None)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


def main():
    # aiosmtpd logs a warning about an attribute it sets itself at each login.
    logging.getLogger("mail.log").addFilter(lambda record: "login_data is deprecated" not in record.getMessage())
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True, help="folder for ca.pem and the mail/ folder")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    parser.add_argument("--user", help="the one account that may log in")
    parser.add_argument("--password-file", help="file whose first line is the account's password")
    parser.add_argument("--cert-host", default="localhost", help="name the server certificate is made for")
    tls = parser.add_mutually_exclusive_group()
    tls.add_argument("--smtps", action="store_true", help="TLS from the start instead of STARTTLS")
    tls.add_argument("--no-tls", action="store_true", help="offer no TLS")
    args = parser.parse_args()
    # Keys and kept mail are for this user only.
    os.umask(0o077)
    if args.user is not None and not args.password_file:
        parser.error("--user needs --password-file")
    try:
        asyncio.run(serve(args))
    except subprocess.CalledProcessError as e:
        sys.exit("smtpserver: openssl failed: %s" % e.stderr.decode(errors="replace").strip())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
