#!/usr/bin/env python3
"""Writes the two public-domain series of examples/tool/data/ from the copies statsmodels ships.

    /usr/bin/python3 examples/tool/make_public_data.py    (needs python3-statsmodels; run by hand only)

- sunspots.csv: yearly mean sunspot numbers 1700-2008 (NOAA NGDC, statsmodels.datasets.sunspots),
  columns year, activity;
- co2.csv: weekly atmospheric CO2 at Mauna Loa, March 1958 to December 2001, in ppm (Scripps flask
  samples, statsmodels.datasets.co2), columns year (the week's Saturday as a decimal year: year +
  (day of the year - 1) / days in that year, 6 decimals) and co2, left empty in the 59 weeks without a
  measurement.
Both files start with '#' lines naming their origin; the tool skips such lines.
"""
import pathlib

import numpy as np
import statsmodels.api as sm

OUT = pathlib.Path(__file__).resolve().parent / "data"


def sunspots():
    d = sm.datasets.sunspots.load_pandas().data
    lines = ["# Yearly mean sunspot numbers 1700-2008, NOAA National Geophysical Data Center (public domain),",
             "# as shipped in statsmodels.datasets.sunspots.", "year,activity"]
    lines += [f"{int(y)},{a:g}" for y, a in zip(d["YEAR"], d["SUNACTIVITY"])]
    return "\n".join(lines) + "\n"


def co2():
    d = sm.datasets.co2.load_pandas().data
    lines = ["# Weekly atmospheric CO2 at Mauna Loa in ppm, 1958-2001, Scripps Institution of Oceanography flask",
             "# samples (Keeling and Whorf 2004, CDIAC, public domain), as shipped in statsmodels.datasets.co2.",
             "# year: the week's date as year + (day of the year - 1) / days in the year; co2 empty: no sample.",
             "year,co2"]
    for day, v in zip(d.index, d["co2"].values):
        t = day.year + (day.dayofyear - 1) / (366 if day.is_leap_year else 365)
        lines.append(f"{t:.6f}," + ("" if np.isnan(v) else f"{v:.1f}"))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    (OUT / "sunspots.csv").write_text(sunspots())
    (OUT / "co2.csv").write_text(co2())
