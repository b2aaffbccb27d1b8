# Private CUPS server for the tests (sourced by scripts/services.sh with LUMORA_SERVICES set).
# Everything lives in $LUMORA_SERVICES/cups: configuration, spool, cache, state, logs and
# the socket it listens on; the system's server and /etc/cups are never touched. Exports
# CUPS_SERVER (the socket), LUMORA_CUPS_OUT (where the test queues write each job's PDF) and
# LUMORA_CUPS_ROOT; writes $LUMORA_SERVICES/stop-cups.sh.
#
# Queues (all on the tests' own backend, abort-job error policy):
#   Lumora_PDF       the default destination
#   Lumora_Office    a second queue
#   Lumora_Failing   every job fails (aborted)
#   Lumora_Stopped   stopped, still accepting jobs
#   Lumora_Closed    not accepting jobs
#   Lumora_Slow      each job prints for 3 seconds
#   Lumora_Letter    US Letter is its own paper (the others hold A4: IPP media-default
#                    iso_a4_210x297mm)

lumora_start_cups() {
  local here root sock out
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cups" && pwd)
  root="${LUMORA_SERVICES:?}/cups"
  sock="$root/cups.sock"
  out="$root/out"
  mkdir -p "$root"/{etc/ppd,etc/ssl,bin/backend,spool/tmp,cache,state/certs,log,client} "$out"
  # Filters and backends run as the unprivileged lp user: it must reach the folders.
  chmod 711 "$LUMORA_SERVICES" "$root"
  chmod 755 "$root/bin" "$root/bin/backend"
  chmod 1777 "$out"
  local d
  for d in filter cgi-bin daemon monitor notifier; do
    ln -sfn "/usr/lib/cups/$d" "$root/bin/$d"
  done
  install -m 700 "$here/lumora-file" "$root/bin/backend/lumora-file"
  # A copy outside the system path escapes security profiles bound to /usr/sbin/cupsd.
  install -m 755 /usr/sbin/cupsd "$root/cupsd"

  cat >"$root/etc/cups-files.conf" <<CONF
ServerRoot $root/etc
ServerBin $root/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
CONF
  cat >"$root/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
DefaultEncryption Never
WebInterface No
JobRetryLimit 0
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  # Clients: the private server only, and no lpoptions from /etc/cups.
  printf 'ServerName %s\n' "$sock" >"$root/client/client.conf"

  "$root/cupsd" -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
  local pid=$!
  cat >"$LUMORA_SERVICES/stop-cups.sh" <<STOP
kill $pid 2>/dev/null
for _ in \$(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -9 $pid 2>/dev/null
exit 0
STOP
  export CUPS_SERVER="$sock" CUPS_SERVERROOT="$root/client" LUMORA_CUPS_OUT="$out" LUMORA_CUPS_ROOT="$root"
  local i
  for i in $(seq 100); do
    [ -S "$sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || { cat "$root/log/cupsd.out" "$root/log/error_log" >&2 2>/dev/null; return 1; }
    sleep 0.05
  done
  lpstat -r >/dev/null 2>&1 || { echo "the private CUPS server did not start" >&2; return 1; }

  local queue uri
  for queue in Lumora_PDF Lumora_Office Lumora_Failing Lumora_Stopped Lumora_Closed Lumora_Slow Lumora_Letter; do
    uri="lumora-file:$out"
    [ "$queue" = Lumora_Failing ] && uri="$uri?fail"
    [ "$queue" = Lumora_Slow ] && uri="$uri?hold=3"
    lpadmin -p "$queue" -E -v "$uri" -P "$here/lumora-pdf.ppd" -o printer-error-policy=abort-job \
      >/dev/null 2>&1 || { echo "could not add the queue $queue" >&2; return 1; }
  done
  lpadmin -p Lumora_Letter -o PageSize=Letter >/dev/null 2>&1 &&
    cupsdisable Lumora_Stopped && cupsreject Lumora_Closed && lpadmin -d Lumora_PDF || return 1
}

lumora_start_cups
