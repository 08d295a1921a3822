#!/usr/bin/env python3
"""Writes the sample report of QVCARVE and its description files beside
this script:

  ORDERS.TXT  a printed report of open orders: three pages of 20 lines, a
              heading on every page, two lines per order, a total on every
              page and a grand total at the end
  ORDERS.DES  mode 'T': one record per order; ORDERS.DEX removes the
              headings and the totals
  PAGES.DES   mode 'A': one record per page, with the page number, the
              printing date and the page total
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_LENGTH = 20
ORDERS_PER_PAGE = 6

# order, customer, date, quantity, amount, address, region
ORDERS = [
    ("100231", "Baxter, Lamb and Co", "03/02/89", "120", "12,480.00", "14 Mill Lane, Bristol", "WEST"),
    ("100232", "Hartley & Sons Ltd", "03/02/89", "12", "1,234.50", "2 Quay Street, Hull", "NORTH"),
    ("100233", "O'Hara Garden Supplies", "03/03/89", "3", "89.95", "The Nurseries, Taunton", "WEST"),
    ("100234", "Mendel Office Systems", "03/06/89", "1", "7.20", "40 Strand, London", "SOUTH"),
    ("100235", "Quayside Imports", "03/06/89", "25", "2,310.75", "Dock Road, Grimsby", "NORTH"),
    ("100236", "Northgate Builders", "03/07/89", "1,200", "104,500.00", "Unit 9, Northgate, Leeds", "NORTH"),
    ("100237", "Kessler Printing", "03/08/89", "18", "-96.40", "5 Press Row, Norwich", "EAST"),
    ("100238", "Avon Valley Dairies", "03/09/89", "60", "3,402.00", "Home Farm, Bath", "WEST"),
    ("100239", "The Blue Door Cafe", "03/13/89", "6", "146.10", "9 Market Place, Ely", "EAST"),
    ("100240", "Fenland Growers", "03/14/89", "400", "9,880.00", "Drove End, Wisbech", "EAST"),
    ("100241", "Harbour Chandlers", "03/15/89", "7", "612.35", "Fish Quay, Whitby", "NORTH"),
    ("100242", "Cotswold Stone Co", "03/16/89", "2,500", "27,250.00", "Quarry Lane, Stroud", "WEST"),
    ("100243", "Lambeth Lighting", "03/20/89", "48", "1,118.40", "22 Kennington Rd, London", "SOUTH"),
    ("100244", "Pennine Woollens", "03/21/89", "150", "4,725.00", "Mill Yard, Halifax", "NORTH"),
    ("100245", "Seaview Hotel", "03/22/89", "10", "-350.00", "The Esplanade, Brighton", "SOUTH"),
    ("100246", "Marsh & Partners", "03/28/89", "36", "2,008.80", "Old Bank, Kings Lynn", "EAST"),
]

# Columns of the order lines (1-based, inclusive).
ORDER_COLS = (1, 6)
CUSTOMER_COLS = (8, 32)
DATE_COLS = (34, 41)
QTY_COLS = (43, 47)
AMOUNT_COLS = (49, 62)
ADDRESS_COLS = (8, 32)
REGION_COLS = (34, 38)
WIDTH = 62


def amount_value(text):
    return float(text.replace(",", ""))


def money(value):
    return f"{value:,.2f}"


def put(line, cols, text, right=False):
    first, last = cols
    width = last - first + 1
    if len(text) > width:
        raise ValueError(f"{text!r} does not fit in columns {cols}")
    text = text.rjust(width) if right else text.ljust(width)
    line = line.ljust(last)
    return line[: first - 1] + text + line[last:]


def heading(page):
    return [
        put("ACME WHOLESALE LTD", (53, 62), f"PAGE {page:5d}"),
        put("OPEN ORDERS BY CUSTOMER", (47, 62), "PRINTED 03/31/89"),
        "",
        put(put(put(put(put("", ORDER_COLS, "ORDER"), CUSTOMER_COLS, "CUSTOMER"), DATE_COLS, "DATE"), QTY_COLS,
                    "QTY", right=True), AMOUNT_COLS, "AMOUNT", right=True),
        " ".join("-" * (last - first + 1) for first, last in
                 (ORDER_COLS, CUSTOMER_COLS, DATE_COLS, QTY_COLS, AMOUNT_COLS)),
    ]


def order_lines(order):
    number, customer, date, qty, amount, address, region = order
    first = put("", ORDER_COLS, number)
    first = put(first, CUSTOMER_COLS, customer)
    first = put(first, DATE_COLS, date)
    first = put(first, QTY_COLS, qty, right=True)
    first = put(first, AMOUNT_COLS, amount, right=True)
    second = put(put("", ADDRESS_COLS, address), REGION_COLS, region)
    return [first.rstrip(), second.rstrip()]


def report():
    """The report's lines, and the removed line blocks of ORDERS.DEX."""
    lines, removed = [], []
    pages = [ORDERS[i:i + ORDERS_PER_PAGE] for i in range(0, len(ORDERS), ORDERS_PER_PAGE)]
    grand = 0.0
    for number, orders in enumerate(pages, start=1):
        top = len(lines) + 1
        page = heading(number)
        removed.append((top, top + len(page) - 1))
        for order in orders:
            page += order_lines(order)
        first_after_orders = top + len(page)
        total = sum(amount_value(o[4]) for o in orders)
        grand += total
        while len(page) < PAGE_LENGTH - 3:
            page.append("")
        page.append(put("", AMOUNT_COLS, "-" * 14))
        page.append(put(put("", (36, 45), "PAGE TOTAL"), AMOUNT_COLS, money(total), right=True))
        if number == len(pages):
            page.append(put(put("", (36, 50), "TOTAL ALL PAGES"), (51, 62), money(grand), right=True))
        else:
            page.append("")
        removed.append((first_after_orders, top + PAGE_LENGTH - 1))
        lines += page
    return lines, removed


def description_record(name, kind, first_line, last_line, first_col, last_col):
    return struct.pack("<B10ssBBhhhh6x4x", len(name), name.encode("ascii").ljust(10, b"\0"), kind.encode(), 0, 0,
                       first_line, last_line, first_col, last_col)


def description(mode, record, fields):
    """record: (first line, last line, first column, last column), absolute;
    fields: (name, first line, last line, first column, last column), relative."""
    data = description_record("Q&Vescrip.", mode, *record)
    for name, *rect in fields:
        data += description_record(name, "N", *rect)
    return data


def rel(cols, line=0):
    return (line, line, cols[0] - 1, cols[1] - 1)


def main():
    lines, removed = report()
    with open(os.path.join(HERE, "ORDERS.TXT"), "wb") as f:
        f.write("".join(line.rstrip() + "\r\n" for line in lines).encode("ascii"))

    first_order_line = removed[0][1] + 1
    orders = description("T", (first_order_line, first_order_line + 1, 1, WIDTH), [
        ("ORDER", *rel(ORDER_COLS)),
        ("CUSTOMER", *rel(CUSTOMER_COLS)),
        ("DATE", *rel(DATE_COLS)),
        ("QTY", *rel(QTY_COLS)),
        ("AMOUNT", *rel(AMOUNT_COLS)),
        ("ADDRESS", *rel(ADDRESS_COLS, 1)),
        ("REGION", *rel(REGION_COLS, 1)),
    ])
    with open(os.path.join(HERE, "ORDERS.DES"), "wb") as f:
        f.write(orders)
    with open(os.path.join(HERE, "ORDERS.DEX"), "wb") as f:
        f.write(b"".join(struct.pack("<hh", first, last) for first, last in removed))

    pages = description("A", (1, PAGE_LENGTH, 1, WIDTH), [
        ("PAGE", *rel((58, 62))),
        ("PRINTED", *rel((55, 62), 1)),
        ("PAGETOTAL", *rel(AMOUNT_COLS, PAGE_LENGTH - 2)),
    ])
    with open(os.path.join(HERE, "PAGES.DES"), "wb") as f:
        f.write(pages)


if __name__ == "__main__":
    main()
