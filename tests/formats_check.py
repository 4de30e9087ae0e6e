#!/usr/bin/env python3
"""The formats beside the report, read by real readers.

    formats_check.py PROGRAM [LAUNCHER...]

Runs the program (through the launcher, where one is given) on a small log
of three fixes, a record, and a second file that crosses the antimeridian,
in each format, and has each output read by what reads such files: xmllint
with the GPX 1.1 schema (taken from Debian's zoph package, with apt-get
download, never installed), GDAL's ogrinfo for the GeoJSON, the KML and the
CSV (its time a DateTime field), and Python's csv module and pandas. A
reader that is missing here is said, and its checks counted as skipped;
any check that fails fails the run.
"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

passed = failed = skipped = 0


def check(name, condition, detail=""):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print(f"FAILED: {name}{': ' + detail if detail else ''}")


def skip(name, reason):
    global skipped
    skipped += 1
    print(f"skipped: {name} ({reason})")


def sentence(body):
    checksum = 0
    for c in body.encode():
        checksum ^= c
    return f"${body}*{checksum:02X}\r\n"


LOG = (sentence("GPZDA,235958.00,31,12,2026,00,00")
       + sentence("GPGGA,235959,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
       + sentence("GPRMC,235959,A,4807.038,N,01131.000,E,022.4,084.4,311226,003.1,W")
       + sentence("GPGGA,000000,4807.040,N,01131.004,E,1,09,1.0,546.0,M,46.9,M,,")
       + sentence("GPGGA,000001,4807.042,N,01131.008,E,1,09,1.0,546.6,M,46.9,M,,")
       + "3351.1234,15112.3456\n")
FIJI = (sentence("GPGLL,1800.000,S,17959.700,E,000001,A")
        + sentence("GPGLL,1800.600,S,17959.700,W,000002,A"))


def run(program, launcher, folder, fmt, files=("drive.nmea", "fiji.nmea")):
    result = subprocess.run(launcher + [program, "--format", fmt, *files], cwd=folder, capture_output=True)
    check(f"{fmt}: the program succeeds", result.returncode == 0 and result.stderr == b"",
          f"status {result.returncode}, {result.stderr!r}")
    out = os.path.join(folder, f"out{len(files)}.{fmt}")
    with open(out, "wb") as file:
        file.write(result.stdout)
    return out


def gpx_schema(scratch):
    folder = os.path.join(scratch, "zoph")
    os.mkdir(folder)
    try:
        subprocess.run(["apt-get", "download", "zoph"], cwd=folder, check=True, capture_output=True)
        package = [name for name in os.listdir(folder) if name.endswith(".deb")][0]
        subprocess.run(["dpkg-deb", "-x", package, "x"], cwd=folder, check=True)
    except (OSError, subprocess.CalledProcessError, IndexError):
        return None
    schema = os.path.join(folder, "x", "usr", "share", "zoph", "www", "php", "xml", "gpx11.xsd")
    return schema if os.path.exists(schema) else None


def ogrinfo(*arguments):
    return subprocess.run(["ogrinfo", "-ro", "-al", *arguments], capture_output=True, text=True)


def main():
    with tempfile.TemporaryDirectory() as folder:
        return check_formats(os.path.realpath(sys.argv[1]), sys.argv[2:], folder)


def check_formats(program, launcher, folder):
    with open(os.path.join(folder, "drive.nmea"), "w", newline="") as file:
        file.write(LOG)
    with open(os.path.join(folder, "fiji.nmea"), "w", newline="") as file:
        file.write(FIJI)
    outputs = {fmt: run(program, launcher, folder, fmt) for fmt in ("csv", "gpx", "geojson", "kml")}

    # CSV: Python's csv module, then pandas with its times parsed, then GDAL.
    with open(outputs["csv"], newline="") as file:
        text = file.read()
    check("csv: LF line ends", "\r" not in text)
    rows = list(csv.DictReader(io.StringIO(text)))
    check("csv: the csv module reads the columns",
          list(rows[0].keys()) == ["time", "latitude", "longitude", "altitude", "speed", "course", "satellites",
                                   "hdop"])
    check("csv: six rows", len(rows) == 6, str(len(rows)))
    check("csv: the first fix's values", rows[0] == {
        "time": "2026-12-31T23:59:59Z", "latitude": "48.117300", "longitude": "11.516667", "altitude": "545.4",
        "speed": "11.524", "course": "084.4", "satellites": "8", "hdop": "0.9"}, str(rows[0]))
    check("csv: past midnight the next day", rows[1]["time"] == "2027-01-01T00:00:00Z", rows[1]["time"])
    check("csv: a record's row has no time", rows[3]["time"] == "" and rows[3]["latitude"] == "-33.852057")
    try:
        import pandas
    except ImportError:
        skip("csv: pandas", "python3-pandas not installed")
    else:
        frame = pandas.read_csv(outputs["csv"], parse_dates=["time"])
        check("pandas: the columns by their names", list(frame.columns)[:3] == ["time", "latitude", "longitude"])
        check("pandas: times as dates", str(frame["time"][1]).startswith("2027-01-01 00:00:00"), str(frame["time"][1]))
        check("pandas: numbers as numbers", abs(frame["longitude"][0] - 11.516667) < 1e-9
              and frame["satellites"].dtype.kind == "f" and frame["altitude"][0] == 545.4)
        check("pandas: absent values as NaN", frame["altitude"].isna()[3])
    if shutil.which("ogrinfo") is None:
        skip("csv, geojson, kml: ogrinfo", "gdal-bin not installed")
    else:
        # The Fiji log has no date, so its times are times of day: GDAL's
        # type detection wants one kind in a column, so the drive alone.
        drive_csv = run(program, launcher, folder, "csv", ("drive.nmea",))
        info = ogrinfo("-oo", "X_POSSIBLE_NAMES=longitude", "-oo", "Y_POSSIBLE_NAMES=latitude", "-oo",
                       "AUTODETECT_TYPE=YES", drive_csv)
        check("ogrinfo: the CSV as points", info.returncode == 0 and "Feature Count: 4" in info.stdout
              and "POINT (11.516667 48.1173)" in info.stdout, info.stderr)
        check("ogrinfo: the CSV's time a DateTime", re.search(r"^time: DateTime", info.stdout, re.M) is not None
              and "time (DateTime) = 2027/01/01 00:00:00+00" in info.stdout, info.stdout[:800])
        check("ogrinfo: the CSV's numbers typed", re.search(r"^satellites: Integer", info.stdout, re.M) is not None
              and re.search(r"^altitude: Real", info.stdout, re.M) is not None)

        info = ogrinfo(outputs["geojson"])
        check("ogrinfo: the GeoJSON's two features", info.returncode == 0 and "Feature Count: 2" in info.stdout,
              info.stderr)
        check("ogrinfo: a line and a line cut at 180 degrees",
              "LINESTRING (11.516667 48.1173," in info.stdout
              and re.search(r"MULTILINESTRING \(\(179\.995 -18,180(\.0)? -18\.005\),\(-180(\.0)? -18\.005,"
                            r"-179\.995 -18\.01\)\)", info.stdout) is not None,
              info.stdout[-600:])
        check("ogrinfo: the GeoJSON's names", "name (String) = drive.nmea" in info.stdout
              and "name (String) = fiji.nmea" in info.stdout)

        info = ogrinfo(outputs["kml"])
        check("ogrinfo: the KML's two placemarks", info.returncode == 0 and info.stdout.count("OGRFeature(") == 2,
              info.stderr)
        check("ogrinfo: the KML line", "LINESTRING (11.516667 48.1173" in info.stdout, info.stdout[-600:])

    with open(outputs["geojson"]) as file:
        collection = json.load(file)
    check("json: a FeatureCollection of two", collection["type"] == "FeatureCollection"
          and len(collection["features"]) == 2)
    check("json: the cut line's parts meet at 180 degrees",
          collection["features"][1]["geometry"]["coordinates"][0][-1] == [180.0, -18.005]
          and collection["features"][1]["geometry"]["coordinates"][1][0] == [-180.0, -18.005])

    if shutil.which("xmllint") is None:
        skip("gpx, kml: xmllint", "libxml2-utils not installed")
    else:
        schema = gpx_schema(folder)
        if schema is None:
            skip("gpx: the schema", "apt-get download zoph did not give the GPX 1.1 schema")
        else:
            result = subprocess.run(["xmllint", "--noout", "--schema", schema, outputs["gpx"]], capture_output=True,
                                    text=True)
            check("xmllint: the GPX is valid GPX 1.1", result.returncode == 0, result.stderr)
        result = subprocess.run(["xmllint", "--noout", outputs["kml"]], capture_output=True, text=True)
        check("xmllint: the KML is well formed", result.returncode == 0, result.stderr)
        result = subprocess.run(["xmllint", "--xpath", "count(//*[local-name()='trkpt'])", outputs["gpx"]],
                                capture_output=True, text=True)
        check("xmllint: six track points in the GPX", result.stdout.strip() == "6", result.stdout)

    print(f"formats_check: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
