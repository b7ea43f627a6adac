# The VORN7 map-sheet tools find the engine through CGIPATH, its DEVICES
# directory. A value the user or the site has set is kept.
if [ -z "${CGIPATH:-}" ]; then
  CGIPATH=/usr/lib/vorn7/DEVICES
  export CGIPATH
fi
