# Sourced by the test scripts: starts a private CUPS scheduler in a temporary
# directory with one PDF queue (cups-pdf), and stops it with cups_stop.
# Every file of the scheduler (configuration, queues, PPDs, spool, state,
# logs) lives in that directory; the machine's /etc/cups is never written.
# Exports CUPS_SERVER (the scheduler's socket), EOC_TEST_CUPS_QUEUE (the
# queue's name, its default paper US Letter), EOC_TEST_CUPS_QUEUE_A4 (a
# second PDF queue whose default paper is A4) and EOC_TEST_CUPS_OUT (where
# cups-pdf writes the jobs of the user running the tests) and
# EOC_TEST_CUPS_QUEUE_FAILING (a queue whose filter fails every job, its PPD
# EOC_TEST_CUPS_FAILING_PPD) and EOC_TEST_CUPS_A4_ONLY_PPD (the PDF driver
# with A4 as its only paper).
#
# cups-pdf reads its settings from /etc/cups/cups-pdf.conf whatever the
# scheduler's ServerRoot, and by default writes every user's jobs to
# ~/PDF, its spool and logs under /var: shared with every other scheduler
# on the machine. So the scheduler runs in a mount namespace of its own in
# which a configuration of ours is bound over that file: jobs, spool, logs
# and Ghostscript's temporary files then stay in the directory. Where no
# such namespace can be made (not root, mounts refused), cups-pdf writes
# where the machine's configuration says.

cups_start() {
  CUPS_DIR=$(mktemp -d /tmp/eoc-cups.XXXXXX)
  mkdir -p "$CUPS_DIR/root/ppd" "$CUPS_DIR/root/ssl" "$CUPS_DIR/spool" "$CUPS_DIR/cache" \
    "$CUPS_DIR/state" "$CUPS_DIR/log"
  # The scheduler's own server root: the local MIME rules it reads at start
  # are copied in; printers.conf and the queue's PPD are written here.
  local f
  for f in raw.types raw.convs snmp.conf; do
    [ -f "/etc/cups/$f" ] && cp "/etc/cups/$f" "$CUPS_DIR/root/"
  done
  chmod -R 777 "$CUPS_DIR"
  # cupsd refuses to run as root and needs its directories writable for lp.
  chown -R lp "$CUPS_DIR" 2>/dev/null || true
  chgrp -R lp "$CUPS_DIR/root" 2>/dev/null || true
  chmod 775 "$CUPS_DIR/root"
  cat >"$CUPS_DIR/root/cupsd.conf" <<CONF
Listen $CUPS_DIR/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$CUPS_DIR/root/cups-files.conf" <<CONF
ServerRoot $CUPS_DIR/root
RequestRoot $CUPS_DIR/spool
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
AccessLog $CUPS_DIR/log/access_log
ErrorLog $CUPS_DIR/log/error_log
PageLog $CUPS_DIR/log/page_log
User lp
Group lp
SystemGroup root
CONF
  local own_pdf=
  # The probe binds the file over itself in a namespace that ends at once.
  if [ "$(id -u)" = 0 ] && [ -f /etc/cups/cups-pdf.conf ] &&
    unshare -m --propagation private \
      mount --bind /etc/cups/cups-pdf.conf /etc/cups/cups-pdf.conf 2>/dev/null; then
    own_pdf=1
    mkdir -p "$CUPS_DIR/pdf" "$CUPS_DIR/pdf-anonymous" "$CUPS_DIR/pdf-spool" "$CUPS_DIR/pdf-tmp"
    chown root:root "$CUPS_DIR/pdf" "$CUPS_DIR/pdf-spool" "$CUPS_DIR/pdf-tmp"
    chmod 755 "$CUPS_DIR/pdf"
    chmod 1777 "$CUPS_DIR/pdf-anonymous" "$CUPS_DIR/pdf-tmp"
    cat >"$CUPS_DIR/root/cups-pdf.conf" <<CONF
Out $CUPS_DIR/pdf
AnonDirName $CUPS_DIR/pdf-anonymous
Spool $CUPS_DIR/pdf-spool
Log $CUPS_DIR/log
GSTmp $CUPS_DIR/pdf-tmp
Grp lpadmin
DecodeHexStrings 1
CONF
    # The bind stays inside the namespace, which ends with the scheduler.
    unshare -m --propagation private /bin/sh -c \
      'mount --bind "$1" /etc/cups/cups-pdf.conf && shift && exec "$@"' sh \
      "$CUPS_DIR/root/cups-pdf.conf" \
      cupsd -f -c "$CUPS_DIR/root/cupsd.conf" -s "$CUPS_DIR/root/cups-files.conf" \
      >"$CUPS_DIR/log/cupsd.out" 2>&1 &
  else
    cupsd -f -c "$CUPS_DIR/root/cupsd.conf" -s "$CUPS_DIR/root/cups-files.conf" \
      >"$CUPS_DIR/log/cupsd.out" 2>&1 &
  fi
  CUPS_PID=$!
  export CUPS_SERVER="$CUPS_DIR/cups.sock"
  local i
  for i in $(seq 1 100); do
    [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$CUPS_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "CUPS scheduler did not start:" >&2
    cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" 2>/dev/null >&2
    cups_stop
    return 1
  fi
  export EOC_TEST_CUPS_QUEUE=EOC_PDF
  # lpadmin warns that printer drivers are deprecated; show its words only
  # when it fails.
  lpadmin -p "$EOC_TEST_CUPS_QUEUE" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
    2>"$CUPS_DIR/log/lpadmin.err" || {
    cat "$CUPS_DIR/log/lpadmin.err" "$CUPS_DIR/log/error_log" >&2; cups_stop; return 1; }
  # The same driver with each default paper, for the paper the jobs ask for.
  export EOC_TEST_CUPS_QUEUE_A4=EOC_PDF_A4
  lpadmin -p "$EOC_TEST_CUPS_QUEUE_A4" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
    -o PageSize=A4 2>>"$CUPS_DIR/log/lpadmin.err" &&
    lpadmin -p "$EOC_TEST_CUPS_QUEUE" -o PageSize=Letter 2>>"$CUPS_DIR/log/lpadmin.err" || {
    cat "$CUPS_DIR/log/lpadmin.err" "$CUPS_DIR/log/error_log" >&2; cups_stop; return 1; }
  cups_add_failing_queue || { cups_stop; return 1; }
  cups_a4_only_ppd
  if [ -n "$own_pdf" ]; then
    export EOC_TEST_CUPS_OUT="$CUPS_DIR/pdf"
  else
    export EOC_TEST_CUPS_OUT="${HOME:-/root}/PDF"
  fi
  echo "CUPS test scheduler on $CUPS_SERVER, queue $EOC_TEST_CUPS_QUEUE"
}

# A queue whose driver's filter fails every job (scripts/lib/failing_filter):
# CUPS then says "Filter failed" and, under its default error policy,
# stops the queue. The filter is copied into a folder of the scheduler's
# own that only its owner may write, as the scheduler requires of the
# programs it runs. Exports EOC_TEST_CUPS_QUEUE_FAILING and the queue's PPD,
# EOC_TEST_CUPS_FAILING_PPD, for tests that make such queues of their own.
cups_add_failing_queue() {
  local lib
  lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$CUPS_DIR/filter"
  cp "$lib/failing_filter" "$CUPS_DIR/filter/failing_filter"
  chmod 755 "$CUPS_DIR/filter" "$CUPS_DIR/filter/failing_filter"
  cat >"$CUPS_DIR/failing.ppd" <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "EOCFAIL.PPD"
*Manufacturer: "EOC"
*Product: "(EOC failing filter)"
*ModelName: "EOC failing filter"
*ShortNickName: "EOC failing filter"
*NickName: "EOC failing filter"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/pdf 0 $CUPS_DIR/filter/failing_filter"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
PPD
  export EOC_TEST_CUPS_QUEUE_FAILING=EOC_FAILING EOC_TEST_CUPS_FAILING_PPD="$CUPS_DIR/failing.ppd"
  lpadmin -p "$EOC_TEST_CUPS_QUEUE_FAILING" -E -v file:///dev/null -P "$CUPS_DIR/failing.ppd" \
    2>>"$CUPS_DIR/log/lpadmin.err" || {
    cat "$CUPS_DIR/log/lpadmin.err" "$CUPS_DIR/log/error_log" >&2; return 1; }
}

# The cups-pdf driver with A4 as its only paper (no other size, no custom
# size), for queues that lack the report's US Letter. Exports
# EOC_TEST_CUPS_A4_ONLY_PPD.
cups_a4_only_ppd() {
  export EOC_TEST_CUPS_A4_ONLY_PPD="$CUPS_DIR/a4-only.ppd"
  awk '
    /^\*CustomPageSize True:/ { skip = 1; next }
    skip { if (/^\*End/) skip = 0; next }
    /^\*(MaxMediaWidth|MaxMediaHeight|ParamCustomPageSize|VariablePaperSize)/ { next }
    /^\*NonUIOrderDependency:.*CustomPageSize/ { next }
    /^\*(PageSize|PageRegion|ImageableArea|PaperDimension) / { if ($2 !~ /^A4[\/:]/) next }
    { print }
  ' /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$EOC_TEST_CUPS_A4_ONLY_PPD"
}

# A digest of the machine's own CUPS queues, to show that a test run left
# them as they were.
cups_machine_digest() {
  { cat /etc/cups/printers.conf 2>/dev/null; ls /etc/cups/ppd 2>/dev/null; } | md5sum
}

cups_stop() {
  [ -n "${CUPS_PID:-}" ] && kill "$CUPS_PID" 2>/dev/null && wait "$CUPS_PID" 2>/dev/null
  CUPS_PID=
  [ -n "${CUPS_DIR:-}" ] && rm -rf "$CUPS_DIR"
  CUPS_DIR=
  return 0
}
