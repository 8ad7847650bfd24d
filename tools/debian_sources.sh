# Sourced by the scripts that fetch Debian's source packages. apt-get source needs a
# deb-src list; one of our own, in the folder $apt_state that the caller sets, leaves the
# system's set-up alone. apt_options make apt-get use it.
apt_options=(-o "Dir::Etc::SourceList=$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache" -o APT::Sandbox::User=root)

# Writes the list from the system's own mirrors and fetches the package lists once a day.
# Should that fail, the last ones serve, so that a build from a filled cache needs no
# network. $1 names the caller in its message.
prepare_apt() {
  local caller=$1 uris
  mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  uris=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '{ print $2 }' | sort -u || true)
  [ -n "$uris" ] || uris=$(awk '$1 == "deb" { print $2 }' /etc/apt/sources.list 2>/dev/null | sort -u)
  : >"$apt_state/sources.list"
  for uri in $uris; do
    case $uri in
      *security*) echo "deb-src $uri bookworm-security main" ;;
      *) printf 'deb-src %s bookworm main\ndeb-src %s bookworm-updates main\n' "$uri" "$uri" ;;
    esac >>"$apt_state/sources.list"
  done
  if [ -z "$(find "$apt_state/updated" -mmin -1440 2>/dev/null)" ]; then
    if apt-get "${apt_options[@]}" -qq update; then
      touch "$apt_state/updated"
    elif [ ! -f "$apt_state/updated" ]; then
      echo "$caller: Debian's package lists cannot be fetched" >&2
      exit 1
    fi
  fi
}
