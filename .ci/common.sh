# Helpers of the CI scripts, sourced by .ci/run and .ci/windows.

# step NAME: prints a heading for a step and starts its clock; the next
# step, or done, prints how long it took.
step_name=""
step_start=0
step() {
  [ -n "$step_name" ] && done_step
  step_name=$1
  step_start=$SECONDS
  echo "== $step_name"
}
done_step() {
  [ -n "$step_name" ] || return 0
  echo "   ($step_name: $((SECONDS - step_start)) s)"
  step_name=""
}

# install PACKAGE...: installs the packages with apt-get, which needs root.
install() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing: $*; run .ci/run as root to install them, or install them first" >&2
    exit 1
  fi
  echo "installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "$@"
}

# Whether the sources that localedef needs for the Japanese locales are
# there: the charmaps and the ja_JP definition come with the package
# locales, not with libc-bin, which brings localedef itself.
have_locale_sources() {
  [ -f /usr/share/i18n/charmaps/UTF-8.gz ] && [ -f /usr/share/i18n/locales/ja_JP ]
}

# have_locale NAME: whether the locale NAME (as `locale -a` spells it,
# say ja_JP.utf8) has been made.
have_locale() {
  locale -a 2>/dev/null | grep -qix "$1"
}
